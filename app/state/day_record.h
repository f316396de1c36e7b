// SPDX-License-Identifier: GPL-3.0-or-later
// The run's day and today's record of the month as the open sheet feeds it.
#pragma once
#include "app/state/app.h"

// The open sheet is of the run's day (a new, unsaved sheet counts as
// today's); marks are added only there.
bool isTodaysSheet(App& a);
// The open sheet is of the day whose month record todayIndex selects (a new,
// unsaved sheet counts as that day's); only then does the tally reach it.
bool sheetOwnsTodaysRecord(const App& a);
// Today's month record is what sheets replaced earlier today counted plus
// the open sheet's DayTally; this writes it (when the open sheet is today's).
// Every change of the tally or of that base is followed by it.
void copyTallyToMonth(App& a);
// Today's month record as it stands (zeros when there is no today's record).
DayTally todaysRecord(const App& a);
// Called once a sheet has replaced the previous one (start-up, Open, Import,
// New) and its marks are counted, with the record as it stood before: every
// count of today's record becomes the larger of that record and the new
// sheet's own count, so Pomodoros done stay done.
void settleTodaysRecord(App& a, const DayTally& recordBefore);
int badPomsPercent(const App& a);
