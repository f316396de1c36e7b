// SPDX-License-Identifier: GPL-3.0-or-later
// The whole state of one run of the program, one instance of each record.
// A test builds a fresh program state with `App a;` and throws it away.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cycle/tally.h"
#include "cycle/timer_state.h"
#include "platform/surface.h"
#include "platform/types.h"
#include "sheet/sheet_model.h"
#include "storage/settings.h"
#include "support/event_log.h"
#include "update/update_state.h"

constexpr const char* ProductName = "Klemmora";
constexpr const char* ProductVersion = "v1.5.1";
constexpr const char* MainTitle = "Klemmora - v1.5.1";

struct App;

// The window: its size, the page pictures and what draws on them.
constexpr int WindowWidth = 670;
constexpr int WindowHeight = 865;
// Only 670 x 865 is ever shown; the pictures keep a little more, because the
// darkening of the About command reaches down to y 895.
constexpr int SurfaceHeight = 900;

// The file title's box on the To-do Sheet's top strip, and the headings of
// the top strips; the bold heading ends at least HeadingTitleGap pixels left
// of the title, so that neither one's erase cuts into the other.
constexpr int FileTitleLeft = 220, FileTitleWidth = 230;
constexpr int HeadingTitleGap = 12;
constexpr const char* TodoHeading = "   --- To Do Today ---";
constexpr const char* InventoryHeading = "   --- Activity Inventory ---";

enum SurfaceRole { FocusedPage = 0, FocusedSkin = 1, DimmedPage = 2, DimmedSkin = 3 };

enum PenRole {
    PenRed4 = 0,     // (190, 20, 20) width 4
    PenGrey1 = 1,    // (190, 190, 190) width 1
    PenYellow7 = 2,  // (240, 240, 0) width 7
    PenGreen2 = 3,   // (0, 100, 0) width 2
    PenDotted = 4,   // dotted (90, 20, 20)
    PenSalmon4 = 5,  // (240, 130, 110) width 4
    PenBlack1 = 6,   // strike-through of done tasks
    PenCount = 7,
};

struct PageGraphics {
    plat::Surface* page[3][4] = {};
    plat::Pen* pens[PenCount] = {};
    plat::Font* sheetFont = nullptr;  // 20/400, the text font of pages 0 and 1
    plat::Font* smallFont = nullptr;  // 17/400
    plat::Font* tinyFont = nullptr;   // 12/400
    plat::Font* boldFont = nullptr;   // 20/700 headings, made when needed
    plat::Surface* buttonFace[11] = {};
    plat::Surface* markerStrip = nullptr;  // 115
    plat::Surface* badPomsBar = nullptr;   // 118
    plat::Surface* digitStrip = nullptr;   // 102
    plat::Surface* timerFace = nullptr;    // 56 x 56, shown by the timer window
    int faceMinutes = -1;                  // the minutes drawn on timerFace, -1 for none
    plat::Surface* markPicture = nullptr;  // 106
    bool created = false;
    bool pageReady[3] = {};    // the page's pictures hold its skin and text
    bool firstFramePainted = false;
};

constexpr plat::Rgb FocusedTextColour{17, 0, 0};
constexpr plat::Rgb DimmedTextColour{17, 17, 17};


// What the data files held when this run last read or wrote them.
// A file as this run last saw it.
struct FileStamp {
    bool existed = false;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::uint64_t hash = 0;  // of its bytes
};

struct SyncedFile {
    std::string path;  // where the page is saved; empty while not followed
    FileStamp disk;
    // What the page held when it last matched the file (as the file's
    // bytes it would be saved as); unknown means it has unsaved content
    // of its own (a carried-over or imported sheet).
    bool contentKnown = false;
    std::uint64_t contentHash = 0;
    std::uint64_t announcedHash = 0;  // a change already logged as waiting
};

struct FileSync {
    SyncedFile todo, inv;
    // The month's records as this run last read or wrote them: a record
    // that differs from these in memory is one this run changed.
    MonthStats monthOnDisk;
    bool busy = false;  // a check, a reload or a new day is under way
};

// The tray icon.
struct TrayState {
    bool created = false;
    int shownMinutes = -2;      // -1: the program icon; -2: nothing shown yet
    int menuForRunning = -1;    // the running state the menu was made for; -1: none yet
    plat::Surface* face = nullptr;  // the digits shown as the icon
    // Replies of the notification service can come after this state is gone
    // (tests make many); they hold only a weak reference to it.
    std::shared_ptr<App*> self;
};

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
