// SPDX-License-Identifier: GPL-3.0-or-later
// Daily-task files in their three layouts. The bytes go through the decoder
// and through the Open command on a real file, so the stored marks replay
// through the scoring rules and the sheet is drawn.
//
// Input: one header byte, then the file's bytes.
//   bits 0-1  layout: 0 ".pom" (10 rows), 1 ".pm1" (15 rows), else ".pm2" (25 rows)
//   bit 2     the file is named after yesterday instead of today
//   bits 3-7  answers to the Yes/No boxes the replay asks (set: Yes)
#include <cstring>
#include <string>
#include <vector>

#include "app/core/dispatch.h"
#include "fuzz/fuzz_world.h"
#include "storage/task_file_format.h"

namespace {

struct FuzzLayout {
    TaskLayout layout;
    const char* ending;
};

FuzzLayout layoutFrom(std::uint8_t header) {
    switch (header & 3) {
        case 0: return {TaskLayout::Rows10, ".pom"};
        case 1: return {TaskLayout::Rows15, ".pm1"};
        default: return {TaskLayout::Rows25, ".pm2"};
    }
}

int countOf(const App& a, unsigned char m1, unsigned char m2) {
    int n = 0;
    for (const auto& row : a.todo.scores.cell)
        for (std::uint8_t c : row) n += c != 0 && (c == m1 || c == m2);
    return n;
}

// Every mark enters through the scoring rules, so the counters and the cells
// must agree after the replay, and no line holds more than it may.
void checkMarks(const App& a) {
    for (int r = 0; r < LineCount; ++r) {
        int n = a.todo.scores.count[r];
        FUZZ_CHECK(n >= 0 && n <= MaxMarks, "a line holds more marks than it may");
        for (int k = 0; k < CellCount; ++k)
            FUZZ_CHECK((a.todo.scores.cell[r][k] != 0) == (k < n), "the marks of a line have a gap");
    }
    FUZZ_CHECK(a.tally.pomodoroCount == countOf(a, 'x', 'X'), "Pomodoro counter drifted from the marks");
    FUZZ_CHECK(a.tally.internalCount == countOf(a, '\'', '\''), "internal counter drifted from the marks");
    FUZZ_CHECK(a.tally.externalCount == countOf(a, '-', '-'), "external counter drifted from the marks");
    FUZZ_CHECK(a.tally.doneCount == countOf(a, 'v', 'V'), "done counter drifted from the marks");
}

// What Open shows is what a save writes: the text of every line and the
// marks come back from the bytes the save would write.
void checkSavesBack(const App& a) {
    std::vector<unsigned char> saved = encodeTaskFile(a.todo, a.tally);
    FUZZ_CHECK(saved.size() == DailyTaskFileBytes, "a saved sheet has the wrong size");
    TaskFileImage back = decodeTaskFile(saved, TaskLayout::Rows25);
    for (int r = 0; r < LineCount; ++r) {
        const char* shown = a.todo.lines.lineText[r];
        auto n = static_cast<std::size_t>(textLength(shown));
        FUZZ_CHECK(std::memcmp(back.text[r], shown, n) == 0, "a saved line lost its text");
    }
    FUZZ_CHECK(std::memcmp(back.cells, a.todo.scores.cell, sizeof back.cells) == 0, "a save lost marks");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    FuzzWorld& w = fuzzWorld();
    App& a = *w.app;
    FuzzLayout choice = layoutFrom(data[0]);
    std::vector<unsigned char> bytes(data + 1, data + size);

    TaskFileImage img = decodeTaskFile(bytes, choice.layout);

    std::string name = std::string(data[0] & 4 ? "DailyTask_2026-12-12" : "DailyTask_2026-12-13") + choice.ending;
    std::string path = w.work + "/dailytask/2026/12/" + name;
    writeInputFile(path, bytes.data(), bytes.size());
    // The sheet of the last input is not asked about: nothing of it is kept.
    a.sheetModified = false;
    w.answerBits = data[0] >> 3;
    w.fileToOpen = path;
    // A file whose size is exactly another layout's than its name says is
    // refused with a box, and the sheet shown before stays as it was.
    const bool refused = chooseLayout(path, bytes.size()).disagree;
    char before[LineCount][LineBytes];
    std::memcpy(before, a.todo.lines.lineText, sizeof before);
    sendCommand(a, CmdOpen);
    if (refused) {
        FUZZ_CHECK(std::memcmp(a.todo.lines.lineText, before, sizeof before) == 0, "a refused Open changed the sheet");
        return 0;
    }

    FUZZ_CHECK(a.sheetFileTitle == name, "Open did not take the file");
    FUZZ_CHECK(std::memcmp(a.todo.lines.lineText, img.text, sizeof img.text) == 0,
               "Open shows other text than the decoder read");
    checkMarks(a);
    checkSavesBack(a);
    return 0;
}
