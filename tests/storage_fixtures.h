// SPDX-License-Identifier: GPL-3.0-or-later
// Daily-task, inventory and month files built byte by byte for the storage
// tests, and a real write failure: a file size limit makes writes stop
// part-way with an error, as a full disk does.
#pragma once
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/month_stats.h"
#include "storage/scramble.h"

inline std::string scrambledText(const std::string& plain) {
    std::string out(plain.size(), '\0');
    scrambleBlock(reinterpret_cast<const std::uint8_t*>(plain.data()), reinterpret_cast<std::uint8_t*>(out.data()),
                  static_cast<std::uint32_t>(plain.size()));
    return out;
}

inline std::string unscrambledText(const std::string& s) {
    std::string out(s.size(), '\0');
    unscrambleBlock(reinterpret_cast<const std::uint8_t*>(s.data()), reinterpret_cast<std::uint8_t*>(out.data()),
                    static_cast<std::uint32_t>(s.size()));
    return out;
}

// A row's text in a daily-task file's bytes, as the program reads it.
inline std::string rowOfDayFile(const std::string& bytes, int row) {
    std::string text = unscrambledText(bytes.substr(0, 1500)).substr(static_cast<std::size_t>(row) * 60, 60);
    return text.substr(0, text.find('\0'));
}

// A month file's bytes, as a run of the program (or another machine's) writes them.
inline std::string monthFileBytes(const MonthStats& m) {
    std::uint8_t block[sizeof(MonthStats)];
    encodeMonthStats(m, block);
    return std::string(reinterpret_cast<const char*>(block), sizeof block);
}

// One daily-task file in any of the three layouts (10, 15 or 25 rows).
struct TaskFixture {
    int rows = 25;
    std::vector<std::string> text;   // row texts, missing rows empty
    std::vector<std::string> marks;  // row marks, missing rows none
    std::string tally = std::string(16, '\0');

    std::string plainText() const {
        std::string block(static_cast<std::size_t>(rows) * 60, '\0');
        for (std::size_t r = 0; r < text.size(); ++r) block.replace(r * 60, text[r].size(), text[r]);
        return block;
    }
    std::string cells() const {
        std::string block(static_cast<std::size_t>(rows) * 10, '\0');
        for (std::size_t r = 0; r < marks.size(); ++r) block.replace(r * 10, marks[r].size(), marks[r]);
        return block;
    }
    std::string bytes() const { return scrambledText(plainText()) + cells() + tally; }
};

// Writes beyond `bytes` of any file fail with an error until it goes out of scope.
struct FileSizeLimit {
    rlimit old{};
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit lim = old;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

// Names in a folder, to see that no temporary file was left behind.
inline std::vector<std::string> folderEntries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
