// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core/startup.h"
#include "app/countdown/tray.h"
#include "app/state/event_log.h"

#include <cstring>

#include "app/core/dispatch.h"
#include "app/core/remote.h"
#include "app/core/session_end.h"
#include "app/countdown/timer.h"
#include "app/dialogs/help.h"
#include "app/dialogs/settings.h"
#include "app/dialogs/version_check.h"
#include "app/editing/editor.h"
#include "app/files/daily_task.h"
#include "app/files/file_sync.h"
#include "app/files/inventory_file.h"
#include "app/files/month_stats.h"
#include "app/marks/scores.h"
#include "app/state/app.h"
#include "app/view/buttons.h"
#include "app/view/render.h"
#include "app/view/sheet_page.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/first_start.h"
#include "platform/instance.h"
#include "platform/modal.h"
#include "platform/services.h"
#include "platform/session.h"
#include "platform/store.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace {

constexpr const char* StayOpenText =
    "The To-do Sheet was not saved, so Klemmora stays open.\nSee the message before this one for the reason, then "
    "close it again,\nor answer No to close without saving.";

void readWorkDir(App& a) {
    plat::prepareFirstStart();
    std::string dir;
    if (readSetupValue("wkdir", dir, 32768) == 0 && !dir.empty()) {
        a.workDir = dir;
        return;
    }
    plat::messageBox(
        {"Error reading set-up infos.\nLaunch setup again to fix this problem,\nor contact " + std::string(HomePage),
         "ERROR", plat::MbIconInformation, false});
    // Without a stored working directory the user's data folder stands in.
    a.workDir = plat::userDataDir();
}

void takeStartDate(App& a) {
    a.dateStamp = plat::localTime();
    a.todayIndex = a.dateStamp.day - 1;
    a.todayMonth = a.dateStamp.month;
    a.todayYear = a.dateStamp.year;
}

void loadTodoView(App& a) {
    a.view.currentPage = PageTodo;
    a.view.editingEnabled = true;
    a.view.edited = &a.todo.lines;
    a.view.caretX = a.todo.caret.x;
    a.view.caretY = a.todo.caret.y;
    a.view.currentLine = a.todo.caret.line;
}

void writeHeadingRow(App& a) {
    char* row = a.todo.lines.lineText[HeadingRow];
    std::memset(row, 0, LineBytes);
    std::memcpy(row, UnplannedHeading, std::strlen(UnplannedHeading));
}

// The page skins take long to decode and the fonts long to measure; starting
// that now lets it overlap the loading of the data files and the window's
// creation. What the settings later say decides: a skin or face read
// differently then is made again.
void prefetchSkinsAndFonts() {
    std::string skin;
    plat::storeReadString("settings/skin", skin);
    bool white = skin == "white";
    const int skins[] = {white ? 123 : 107, white ? 124 : 108, 121, 122, 119, 120};
    plat::prefetchPictures(skins, 6, SurfaceHeight);
    std::string face;
    if (plat::storeReadString("settings/font", face) != plat::StoreStatus::Ok) face = Settings{}.font;
    prefetchFonts(face.substr(0, SettingTextMax));
}

int endRun(int code) {
    // The program state is about to go: from here on a signal ends the
    // process at once, as nothing is left to save.
    plat::watchSessionEnd({});
    plat::releaseInstance();
    return code;
}

}  // namespace

void startupLoad(App& a) {
    readWorkDir(a);
    startupLoadFiles(a);
}

void startupLoadFiles(App& a) {
    prefetchSkinsAndFonts();
    loadStartSheet(a);
    loadInventory(a);
    takeStartDate(a);
    a.monthStatsPath = monthStatsFileName(a.workDir, a.todayYear, a.todayMonth);
    beginMonthStatsRead(a);
}

bool createMainWindowSequence(App& a) {
    if (!plat::createMainWindow(MainTitle, 60, 0, WindowWidth, WindowHeight)) return false;
    plat::setDispatcher([&a](const plat::Event& e) { return dispatch(a, e); });
    createWindowOutline();
    createPageSurfaces(a);
    // The start's count and any default settings written now go to disk
    // once the first frame is shown (afterFirstFrame).
    plat::storeHoldSync(true);
    std::uint32_t n = countStart();
    if (n % 5 == 0) a.update.updateCheckDue = true;
    if (n % 28 == 0) donationPrompt(a);
    loadSettings(a);
    loadSkinsAndFonts(a);
    setUpWindowButtons(a);
    loadOtherPictures(a);
    logStartupLines(a);
    loadTodoView(a);
    takeStoredMarks(a);
    drawSheetLines(a, false);
    drawInventoryLines(a);
    refreshBadPomsIndicator(a, false);
    drawHeadings(a);
    writeHeadingRow(a);
    finishMonthStatsRead(a);
    selectLine(a, a.view.currentLine);
    logOsLines(a);
    a.windowCreated = true;
    // From here on what the pages hold is compared with their files.
    noteTodoContent(a);
    noteInventoryContent(a);
    watchDataFiles(a);
    return true;
}

void afterFirstFrame(App& a) {
    plat::storeHoldSync(false);
    prepareHiddenPages(a);
}

int runProgram(App& a) {
    plat::watchSessionEnd([&a](const std::string& reason) { endSessionUnattended(a, reason); });
    readWorkDir(a);
    // One copy per working directory: a second one would save over the
    // first one's work. The working directory decides, so it comes first.
    if (handOverToRunningCopy(a)) return endRun(0);
    startupLoadFiles(a);
    if (plat::quitPosted()) return endRun(0);
    if (!createMainWindowSequence(a)) return endRun(0);
    plat::showMainWindow();
    int code = plat::runMessageLoop();
    // The loop can end without the window having been closed (a signal
    // during the creation, or the toolkit quitting on its own); what is
    // open is saved then as at any end nobody answers.
    if (!a.destroyed) endSessionUnattended(a, "end of the event loop");
    return endRun(code);
}

void shutdownSequence(App& a) {
    if (a.destroyed) return;
    a.destroyed = true;
    if (a.timer.everCreated) plat::killTimer(TimerCountdown);
    a.timer.running = false;
    closeTimerWindow(a);
    plat::stopSound();
    plat::storeHoldSync(false);
    saveSettings(a);
    abandonVersionCheck(a);
    if (!promptSaveChanges(a)) {
        // The sheet could not be saved (a full disk, say): closing now would
        // lose it, so the program stays open and the user may try again.
        a.destroyed = false;
        a.update.abandoned = false;
        plat::messageBox({StayOpenText, MainTitle, plat::MbIconWarning});
        return;
    }
    saveMonthStats(a);
    plat::closeNoticeWindow();
    tearDownTray(a);
    plat::destroyMainWindow();
    plat::postQuit(0);
}
