// SPDX-License-Identifier: GPL-3.0-or-later
// Score marks on To-do lines, the day's tally and today's month record.
#pragma once
#include <string>

#include "cycle/tally.h"
#include "platform/surface.h"

struct App;

// A mark from a command: refused with a box off the To-do Sheet, on a past
// sheet (when checkDate) and on a full line; on a done line it offers to
// remove the done mark. Otherwise added, drawn and copied to today's record.
// 0 when added, -1 when refused.
int addScore(App& a, int line, unsigned char mark, bool checkDate);
void addPomodoroMark(App& a);                 // Ctrl+T, button, CmdPomodoroMark
void addInternalInterruption(App& a);         // Ctrl+I, button
void addInterruptionOnCurrentLine(App& a);    // CmdInterruption
void addExternalInterruption(App& a);         // Ctrl+E, button, CmdExternal
void markTaskDone(App& a);                    // button, CmdTaskDone
void cancelLastScore(App& a);                 // CmdCancelScore
void clearAllScores(App& a);                  // CmdClearScores
void clearTaskText(App& a);                   // CmdClearText
bool isTodaysSheet(App& a);
bool endsBeforeMidnight(App& a);
void refreshBadPomsIndicator(App& a, bool invalidate);
void drawDoneStrike(App& a, int line);
void redrawLineText(App& a, int line);
// The open sheet is of the day whose month record todayIndex selects (a new,
// unsaved sheet counts as that day's); only then does the tally reach it.
bool sheetOwnsTodaysRecord(const App& a);
// Today's month record is what sheets replaced earlier today counted plus
// the open sheet's DayTally; this writes it (when the open sheet is today's).
void copyTallyToMonth(App& a);
// Today's month record as it stands (zeros when there is no today's record).
DayTally todaysRecord(const App& a);
// Called once a sheet has replaced the previous one (start-up, Open, Import,
// New) and its marks are counted, with the record as it stood before: every
// count of today's record becomes the larger of that record and the new
// sheet's own count, so Pomodoros done stay done.
void settleTodaysRecord(App& a, const DayTally& recordBefore);
// Puts a loaded sheet's stored marks into its lines and counts them. Marks
// a line cannot take (beyond the eighth, or after its done mark: a damaged
// file) are skipped quietly and reported in one message naming the file.
void takeStoredMarks(App& a);
// Draws the marks the lines hold; it counts nothing.
void drawAllMarks(App& a);
int badPomsPercent(const App& a);
// The room of the bad-poms text at its widest, for the 17-pixel font.
plat::TextFit tallyTextFit();
