// SPDX-License-Identifier: GPL-3.0-or-later
// The whole state of one run of the program, one instance of each record.
// A test builds a fresh program state with `App a;` and throws it away.
#pragma once
#include <string>
#include <vector>

#include "app/event_log.h"
#include "app/file_sync.h"
#include "app/pages.h"
#include "app/render.h"
#include "app/settings.h"
#include "app/tray.h"
#include "cycle/tally.h"
#include "cycle/timer_state.h"
#include "platform/types.h"
#include "update/update_state.h"

constexpr const char* ProductName = "Klemmora";
constexpr const char* ProductVersion = "v1.5.1";
constexpr const char* MainTitle = "Klemmora - v1.5.1";

struct WindowButtonState {
    int state[11] = {};
};

struct MonthStatsRead {
    bool pending = false;
    int polls = 0;
    bool complete = false;  // the file's records are in memory (or there is no file)
    bool fileFound = false;
};

struct App {
    // Global values of the run.
    std::string workDir;
    plat::LocalTime dateStamp;
    int todayIndex = -1;
    int todayMonth = -1;
    int todayYear = -1;
    bool hasFocus = false;
    bool ctrlHeld = false;
    bool sheetModified = false;
    std::string sheetFileTitle;
    std::string sheetFilePath;
    std::string monthStatsPath;
    bool windowCreated = false;
    bool destroyed = false;
    bool endedUnattended = false;  // saved and ended without asking (signal, logout)

    TodoSheet todo;
    InventorySheet inv;
    View view;
    DayTally tally;
    // What sheets replaced earlier today (New, Import) counted; today's month
    // record is this plus the open sheet's tally.
    DayTally dayBase;
    MonthStats month;
    MonthStatsRead monthRead;
    // Data files that were there but could not be read: never written this run.
    std::vector<std::string> unreadableFiles;
    // What this run last read from or wrote to its data files.
    FileSync sync;
    TimerState timer;
    TrayState tray;
    Settings settings;
    Settings settingsBackup;
    Settings settingsInStore;  // the settings as the store holds them, as far as this run knows
    PageGraphics gfx;
    EventLog log;
    WindowButtonState buttons;
    UpdateState update;
    std::string checkUpNote;
    bool tooltipsAvailable = true;

    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;
};
