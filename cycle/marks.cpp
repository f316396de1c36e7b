// SPDX-License-Identifier: GPL-3.0-or-later
#include "cycle/marks.h"

namespace {

// The counter a mark feeds, or none for a byte without meaning.
std::uint8_t* counterOf(DayTally& t, unsigned char mark) {
    switch (mark) {
        case MarkPomodoro:
        case MarkPomodoroOld: return &t.pomodoroCount;
        case MarkInternal: return &t.internalCount;
        case MarkExternal: return &t.externalCount;
        case MarkDone:
        case MarkDoneOld: return &t.doneCount;
        default: return nullptr;
    }
}

}  // namespace

bool lineDone(const ScoreCells& cells, int line) {
    if (line < 0 || line >= LineCount) return false;
    int n = cells.count[line];
    // The range test comes first because n - 1 is used as an index: an empty line would otherwise
    // read cell -1.
    return n >= 1 && n <= CellCount && cells.cell[line][n - 1] == MarkDone;
}

bool strikesText(unsigned char mark) { return mark == MarkDone || mark == MarkDoneOld; }

MarkResult addMark(ScoreCells& cells, DayTally& tally, int line, unsigned char mark) {
    int& n = cells.count[line];
    // Tested before the lock, so a full line that ends in 'v' answers LineFull, not LineDone.
    if (n >= MaxMarks) return MarkResult::LineFull;
    if (lineDone(cells, line)) return MarkResult::LineDone;
    cells.cell[line][n++] = mark;
    // Set even for a byte that feeds no counter; removeLastMark leaves the flag as it is.
    tally.dayUsed = 1;
    if (std::uint8_t* c = counterOf(tally, mark)) countUp(*c);
    return MarkResult::Added;
}

unsigned char removeLastMark(ScoreCells& cells, DayTally& tally, int line) {
    int& n = cells.count[line];
    if (n < 1) return 0;
    --n;
    unsigned char mark = cells.cell[line][n];
    // Zeroed so that no old mark stays behind the count. Taking a 'v' away also unlocks the line,
    // as lineDone looks at the last mark alone.
    cells.cell[line][n] = 0;
    if (std::uint8_t* c = counterOf(tally, mark)) countDown(*c);
    return mark;
}

DayTally tallyOf(const ScoreCells& cells, std::uint8_t abandoned) {
    DayTally t;
    // No mark stands for an abandoned Pomodoro, so the caller hands that count in.
    t.abandonedCount = abandoned;
    for (int j = 0; j < LineCount; ++j) {
        for (int k = 0; k < cells.count[j] && k < CellCount; ++k) {
            t.dayUsed = 1;
            if (std::uint8_t* c = counterOf(t, cells.cell[j][k])) countUp(*c);
        }
    }
    return t;
}

SkippedMarks placeStoredMarks(ScoreCells& cells, const std::uint8_t (&stored)[LineCount][CellCount]) {
    SkippedMarks skipped;
    DayTally unused;
    for (int j = 0; j < LineCount; ++j) {
        for (int k = 0; k < CellCount; ++k) {
            // Stored x, 0, v, x becomes x, v: the zero is passed over uncounted, and the second x
            // meets a done line and counts as one skipped.
            if (stored[j][k] != 0 && addMark(cells, unused, j, stored[j][k]) != MarkResult::Added) ++skipped.perLine[j];
        }
        skipped.total += skipped.perLine[j];
    }
    return skipped;
}
