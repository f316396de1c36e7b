// SPDX-License-Identifier: GPL-3.0-or-later
// The program's end when nobody is there to answer: a termination signal,
// a hang-up, Ctrl+C in the terminal, or the desktop session's end.
#pragma once
#include <string>

struct App;

// Saves what a user would not want to lose, without asking and without
// showing any box, then ends the program: the sheets (when modified; under
// their file's name, or today's as Ctrl+S would), the month statistics and
// the settings. A running Pomodoro does not hold the end up; it is not
// counted, as it was not finished. Runs at most once.
void endSessionUnattended(App& a, const std::string& reason);
