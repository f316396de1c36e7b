// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon that shows the minutes left, and the desktop notification
// when a run is over.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/tray.h"

struct App;

struct TrayState {
    bool created = false;
    int shownMinutes = -2;      // -1: the program icon; -2: nothing shown yet
    int menuForRunning = -1;    // the running state the menu was made for; -1: none yet
    plat::Surface* face = nullptr;  // the digits shown as the icon
    // Replies of the notification service can come after this state is gone
    // (tests make many); they hold only a weak reference to it.
    std::shared_ptr<App*> self;
};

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
