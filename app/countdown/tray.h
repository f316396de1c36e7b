// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon that shows the minutes left, and the desktop notification
// when a run is over.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/tray.h"

#include "app/state/app.h"


// Where the desktop has a tray, creates the icon; elsewhere nothing.
void setUpTray(App& a);
void tearDownTray(App& a);
// Called with what the timer window shows (minutes < 0: nothing); the icon is
// redrawn only when the minute number changes.
void refreshTray(App& a, int minutes);
std::vector<plat::TrayItem> trayMenu(bool running);
std::string trayToolTip(const App& a, int minutes);

// A Pomodoro (or a break) ran out: the tray goes back to idle and, when the
// setting allows, the desktop is told.
void announceRunOut(App& a, bool pomodoro);
