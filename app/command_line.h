// The command line: the few options that answer without opening a window.
#pragma once
#include <optional>
#include <string>

#include "cycle/tally.h"

// Handles the options before anything of the window system is made. nullopt
// when there are no arguments (the program starts as usual); otherwise the
// exit code of the process, the answer already printed.
std::optional<int> runCommandLine(int argc, char** argv);

// "2026-5" or "2026-05": a year 1..9999 and a month 1..12.
bool parseYearMonth(const std::string& text, int& year, int& month);
int daysInMonth(int year, int month);
// A month's statistics as CSV: a header line, then one row per day of the
// month. Started Pomodoros are the completed plus the abandoned ones, and
// the per cent abandoned is the share the program's bar shows (0 for a day
// without Pomodoros).
std::string monthStatsCsv(const MonthStats& m, int year, int month);
