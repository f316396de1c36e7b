// SPDX-License-Identifier: GPL-3.0-or-later
// A month's figures as the statistics page and the CSV export show them.
#pragma once
#include <string>

#include "cycle/tally.h"

int daysInMonth(int year, int month);
// A month's statistics as CSV: a header line, then one row per day of the
// month that the statistics page draws (the days marked as used). Started Pomodoros are the completed plus the abandoned ones, and
// the per cent abandoned is the share the program's bar shows (0 for a day
// without Pomodoros).
std::string monthStatsCsv(const MonthStats& m, int year, int month);
