// SPDX-License-Identifier: GPL-3.0-or-later
// The marks beside the To-do tasks and the day's counters they feed. This is
// the model under the score commands: it neither asks nor draws, so loading
// or redrawing a sheet can count its marks without repeating any command.
#pragma once
#include <cstdint>

#include "cycle/tally.h"
#include "sheet/sheet_model.h"

// The mark bytes a line holds; any other byte is kept and drawn with the
// pencil but counted nowhere.
enum MarkByte : unsigned char {
    MarkPomodoro = 'x',
    MarkPomodoroOld = 'X',  // written by the timer's question
    MarkInternal = '\'',
    MarkExternal = '-',
    MarkDone = 'v',
    MarkDoneOld = 'V',  // strikes the text but does not lock the line
};

enum class MarkResult { Added, LineFull, LineDone };

// A line is done (locked) when its last mark is a lower-case done mark.
bool lineDone(const ScoreCells& cells, int line);
bool strikesText(unsigned char mark);
// Puts a mark after the line's last one and counts it; a full or done line
// takes nothing. The caller has checked the line number and that the mark is
// not zero.
MarkResult addMark(ScoreCells& cells, DayTally& tally, int line, unsigned char mark);
// Takes the line's last mark away and uncounts it; returns that mark, or 0
// when the line had none.
unsigned char removeLastMark(ScoreCells& cells, DayTally& tally, int line);
// The counts of a sheet's marks: what adding them one by one would count.
DayTally tallyOf(const ScoreCells& cells, std::uint8_t abandoned);

// The marks a damaged file held that no line could take.
struct SkippedMarks {
    int perLine[LineCount] = {};
    int total = 0;
};
// Puts a file's stored marks into empty cells in their order, skipping the
// empty cells between them and what a line cannot take (beyond the eighth
// mark, after a done mark).
SkippedMarks placeStoredMarks(ScoreCells& cells, const std::uint8_t (&stored)[LineCount][CellCount]);
