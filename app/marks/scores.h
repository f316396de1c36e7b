// SPDX-License-Identifier: GPL-3.0-or-later
// The score commands: marks on To-do lines and the day's tally they feed.
#pragma once
#include "app/state/app.h"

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
