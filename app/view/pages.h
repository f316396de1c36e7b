// SPDX-License-Identifier: GPL-3.0-or-later
// Page switching and the state of the To-do Sheet's lines as the commands see it.
#pragma once
#include "sheet/sheet_model.h"

struct App;

// A To-do line is done when its last mark is a lower-case 'v'.
bool isLineDone(const App& a, int line);
// The current line of page 0 is done (typing and shortcuts are ignored there).
bool currentLineLocked(const App& a);
void showPage(App& a, int page);
void nextPage(App& a);
void previousPage(App& a);
