// SPDX-License-Identifier: GPL-3.0-or-later
// Today's record of the month is what sheets replaced earlier today counted
// plus the open sheet's own counts; these are the two sides of that sum.
#pragma once
#include "cycle/tally.h"

// The day index a month record can have (0 for the 1st to 30 for the 31st).
inline bool isMonthDay(int dayIndex) { return dayIndex >= 0 && dayIndex <= 30; }
// The record of a base and a sheet's own counts: the day-used flags joined,
// each counter added, a full one staying full.
DayTally sumOf(const DayTally& base, const DayTally& own);
// What a record holds beyond a sheet's own counts, never below zero: the
// base that keeps today's Pomodoros when another sheet takes the day's place.
DayTally beyondSheet(const DayTally& record, const DayTally& own);
