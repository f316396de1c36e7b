// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: the few options that answer without opening a window.
#pragma once
#include <optional>
#include <string>

#include "stats/month_figures.h"

// Handles the options before anything of the window system is made. nullopt
// when there are no arguments (the program starts as usual); otherwise the
// exit code of the process, the answer already printed.
std::optional<int> runCommandLine(int argc, char** argv);

// "2026-5" or "2026-05": a year 1..9999 and a month 1..12.
bool parseYearMonth(const std::string& text, int& year, int& month);
