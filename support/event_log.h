// SPDX-License-Identifier: GPL-3.0-or-later
// The diagnostic event log: plain lines appended by every part of the program.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct EventLog {
    std::vector<std::string> lines;
    std::size_t dropped = 0;  // oldest lines dropped to keep the log bounded
};

// The log keeps its newest lines only: a flood of them (another program
// writing to the running copy's socket all day, say) must not fill the
// memory. The oldest are dropped a batch at a time, and the first line then
// says how many went.
constexpr std::size_t MaxEventLogLines = 20000;
constexpr std::size_t EventLogDropBatch = 2000;

inline void appendLine(EventLog& log, const std::string& text) {
    if (log.lines.size() >= MaxEventLogLines) {
        auto first = log.lines.begin() + (log.dropped ? 1 : 0);
        log.lines.erase(first, first + EventLogDropBatch);
        log.dropped += EventLogDropBatch;
        std::string note = "Event log full: the " + std::to_string(log.dropped) + " oldest lines were dropped";
        if (log.dropped == EventLogDropBatch) log.lines.insert(log.lines.begin(), note);
        else log.lines.front() = note;
    }
    log.lines.push_back(text);
}
