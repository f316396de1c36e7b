// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's own events, as the dispatcher hands them on.
#pragma once
#include "app/state/app.h"

// Close asks nothing while a Pomodoro runs: it says so and the window stays.
void onClose(App& a);
void onExit(App& a);  // CmdExit
void onSize(App& a, int kind, int cx, int cy);
void onSetFocus(App& a);
void onKillFocus(App& a);
void onLButtonDown(App& a, int x, int y);
