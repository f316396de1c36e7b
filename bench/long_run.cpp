// SPDX-License-Identifier: GPL-3.0-or-later
// The long run: N Pomodoro cycles (default 1000) driven tick by tick through
// the program's dispatcher by a scripted user, on real files, pictures and
// a real settings file, with a check of every count and every file after
// each cycle and the memory in use at the start, after warm-up and at the end.
//
//   klemmora_long_run [cycles]
//
// A cycle works on one task line: F5 (or the Start/Stop button), 60 ticks
// of a 1-minute Pomodoro with interruptions (Ctrl+I, Ctrl+E), caret moves
// and page switches on the way, sometimes F6 instead of the end, the
// question answered Yes, No or Cancel, then the break (1 minute, or 15
// after every fourth counted Pomodoro), sometimes stopped. Saves (Ctrl+S),
// inventory edits, tasks marked done and restarts of the program state on
// the same files happen between cycles; when a day's sheet is full the
// clock moves on one day and the next start carries the open tasks over.
//
// Beside the program the run keeps its own account of what the sheet must
// hold (texts, marks in order, abandoned Pomodoros) and of what was last
// saved; every check compares the program against it.
//
// Memory is measured right after each restart, once every page has been
// shown: the same state each time (a fresh program on the files, all page
// pictures made), so the figures compare. Measured anywhere else they
// would swing by several page pictures (2.4 MB each), which are decoded
// ahead in the background and made only when a page is first shown. The
// exit status is 0 only when every check passed and, from the first
// measurement after warm-up to the last, the heap in use grew by at most
// HeapBoundKb and the resident size by at most RssBoundKb.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "app/core/dispatch.h"
#include "app/core/startup.h"
#include "app/dialogs/version_check.h"
#include "app/files/daily_task.h"
#include "app/files/month_stats.h"
#include "app/state/app.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "storage/daily_task_name.h"
#include "storage/scramble.h"
#include "storage/task_file_format.h"
#include "tests/world/world.h"

namespace fs = std::filesystem;

// Under AddressSanitizer freed memory waits in its quarantine, so the
// memory figures grow without a leak; they are printed but not judged.
#if defined(__SANITIZE_ADDRESS__)
#define KLEMMORA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KLEMMORA_ASAN 1
#endif
#endif
#ifndef KLEMMORA_ASAN
#define KLEMMORA_ASAN 0
#endif

namespace {

// Growth allowed after warm-up. The heap in use repeats to within a few
// kilobytes from restart to restart, so 1 MB catches a leak of one kilobyte
// per cycle over the run, or one small window per restart; the resident
// size also holds the allocator's and Qt's caches and the thread stacks
// glibc keeps, so it gets the room of one page picture and a half.
constexpr long HeapBoundKb = 1024;
constexpr long RssBoundKb = 4096;
constexpr int RestartEvery = 20;
constexpr int PomodoroTicks = 60;  // pomtimerminutes = 1
constexpr const char* QuestionEnd = "\n\nPomodoro done?";
constexpr const char* BreakOver = "It's time to start a new Pomodoro!";
constexpr const char* SavePrompt = "To-do Sheet was modified.\nSave your changes?";
constexpr const char* DonationStart = "Klemmora is free!";

// What the sheet must hold, kept apart from the program.
struct Model {
    std::string text[LineCount];
    std::string marks[LineCount];
    std::string inventory[LineCount];
    int abandoned = 0;
    int dayUsed = 0;
};

// What the daily-task and inventory files must hold since the last save.
struct Saved {
    bool sheet = false, inventory = false;
    std::string text, cells, tally, inventoryText;
};

struct Figures {
    long cycles = 0, ticks = 0, checks = 0, failures = 0;
    long restarts = 0, days = 0, saves = 0, questions = 0, yes = 0, no = 0, cancel = 0;
    long stops = 0, breakStops = 0, breaks = 0, longBreaks = 0, interruptions = 0, done = 0;
    long pageSwitches = 0, inventoryEdits = 0, versionChecks = 0;
};

struct MemorySample {
    int cycle = 0;  // cycles run when it was taken
    long rssKb = 0, heapKb = 0;
};

struct Run {
    world::Site site;
    std::unique_ptr<App> app;
    plat::ScriptedUser user;
    int answer = plat::IdYes;  // the answer to the next "Pomodoro done?"
    int questionsShown = 0, breakEndsShown = 0, promptsShown = 0;
    std::vector<std::string> unexpected;
    Model model;
    Saved saved;
    plat::LocalTime clock{2026, 1, 27, 10, 0, 0};
    int line = 0;
    int cycle = 0;
    std::mt19937 rng{20260127};
    Figures f;
    std::vector<MemorySample> memory;
};

App& app(Run& r) { return *r.app; }

bool chance(Run& r, int percent) { return std::uniform_int_distribution<int>(0, 99)(r.rng) < percent; }
int pick(Run& r, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(r.rng); }

bool check(Run& r, bool ok, const std::string& what) {
    ++r.f.checks;
    if (ok) return true;
    if (++r.f.failures <= 30) std::printf("FAILED in cycle %d: %s\n", r.cycle, what.c_str());
    return false;
}

// The heap in use by the allocator's own count (small blocks and mapped ones).
long heapKb() {
    struct mallinfo2 mi = mallinfo2();
    return static_cast<long>((mi.uordblks + mi.hblkhd) / 1024);
}

long rssKb() {
    malloc_trim(0);  // count what is in use, not what the allocator keeps at hand
    std::ifstream in("/proc/self/status");
    std::string key;
    long kb = 0;
    while (in >> key) {
        if (key == "VmRSS:") {
            in >> kb;
            break;
        }
        in.ignore(1 << 12, '\n');
    }
    return kb;
}

// ---- the program and its user --------------------------------------------

int scriptedBox(Run& r, const plat::MessageBoxSpec& s) {
    if (s.text.size() > std::strlen(QuestionEnd) &&
        s.text.compare(s.text.size() - std::strlen(QuestionEnd), std::string::npos, QuestionEnd) == 0) {
        ++r.questionsShown;
        return r.answer;
    }
    if (s.text == BreakOver) {
        ++r.breakEndsShown;
        return plat::IdOk;
    }
    if (s.text == SavePrompt) {
        ++r.promptsShown;
        return plat::IdYes;
    }
    if (s.text.rfind(DonationStart, 0) == 0) return plat::IdNo;
    r.unexpected.push_back(s.text);
    return plat::IdOk;
}

void key(Run& r, int vk) { sendKeyDown(app(r), vk); }
void type(Run& r, const std::string& s) {
    for (char c : s) sendChar(app(r), static_cast<unsigned char>(c));
}
void ctrl(Run& r, char letter) {
    sendKeyDown(app(r), plat::VkControl);
    sendKeyDown(app(r), letter);
    sendChar(app(r), static_cast<unsigned char>(letter - 'A' + 1));
    sendKeyUp(app(r), plat::VkControl);
}
void click(Run& r, int x, int y) {
    dispatch(app(r), {plat::EventKind::LButtonDown, 0, 0, x, y});
    dispatch(app(r), {plat::EventKind::LButtonUp, 0, 0, x, y});
}
void clickRow(Run& r, int row) { click(r, 100, rowY(row) + 15); }
// The page buttons "Go to Next page" and "Go to Previous page".
void nextPageButton(Run& r) { click(r, 594, 14); }
void previousPageButton(Run& r) { click(r, 574, 14); }
// Each tick comes one second after the one before on the clock the
// countdown reads, as on a machine that keeps up.
void tick(Run& r) {
    plat::setMonotonicOverride(plat::monotonicMs() + 1000);
    dispatch(app(r), {plat::EventKind::Timer, TimerCountdown});
    ++r.f.ticks;
}

// What the program's event loop does between the user's actions: it runs
// a version check that was started to its end and deletes the windows that
// were closed. Only called while no countdown runs, so no real timer tick
// can slip in.
void runEventLoop(Run& r) {
    if (app(r).update.worker) ++r.f.versionChecks;
    joinVersionCheck(app(r));
    app(r).update.worker.reset();
    plat::processEvents();
}

void startProgram(Run& r) {
    plat::setClockOverride(r.clock);
    r.app = std::make_unique<App>();
    if (!world::startProgram(app(r))) {
        std::printf("the main window could not be created\n");
        std::exit(2);
    }
}

void stopProgram(Run& r) {
    shutdownSequence(app(r));
    world::endProgram(r.app);
    // The program's window is destroyed at exit, so Qt defers its deletion
    // to the next turn of an event loop; a real run ends there, this one
    // goes on without a loop and must ask for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- the account kept beside the program ----------------------------------

bool isDone(const std::string& marks) { return !marks.empty() && marks.back() == 'v'; }

int countOf(const Model& m, const char* kinds) {
    int n = 0;
    for (const auto& marks : m.marks)
        for (char c : marks) n += std::strchr(kinds, c) != nullptr;
    return n;
}

std::string rowText(const char* row) { return std::string(row, strnlen(row, LineBytes)); }

std::string todayPath(Run& r) {
    return dailyTaskPath(r.site.work, r.clock.year, r.clock.month,
                         dailyTaskFileName(r.clock.year, r.clock.month, r.clock.day));
}

std::string bytesOf(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }

// What a save writes now.
Saved snapshot(const App& a) {
    Saved s;
    s.sheet = s.inventory = true;
    s.text = bytesOf(a.todo.lines.lineText, sizeof a.todo.lines.lineText);
    s.cells = bytesOf(a.todo.scores.cell, sizeof a.todo.scores.cell);
    s.tally = bytesOf(&a.tally, sizeof a.tally);
    s.inventoryText = bytesOf(a.inv.lines.lineText, sizeof a.inv.lines.lineText);
    return s;
}

// ---- checks ----------------------------------------------------------------

void checkSheet(Run& r) {
    App& a = app(r);
    for (int row = 0; row < LineCount; ++row) {
        std::string cells;
        for (int k = 0; k < a.todo.scores.count[row]; ++k) cells += static_cast<char>(a.todo.scores.cell[row][k]);
        bool tail = true;  // no byte beyond the marks
        for (int k = std::max(a.todo.scores.count[row], 0); k < CellCount; ++k) tail &= a.todo.scores.cell[row][k] == 0;
        std::string where = " on row " + std::to_string(row);
        check(r, cells == r.model.marks[row] && tail, "marks '" + cells + "' instead of '" + r.model.marks[row] + "'" + where);
        std::string want = row == HeadingRow ? UnplannedHeading : r.model.text[row];
        check(r, rowText(a.todo.lines.lineText[row]) == want, "text '" + rowText(a.todo.lines.lineText[row]) + "'" + where);
        check(r, rowText(a.inv.lines.lineText[row]) == r.model.inventory[row],
              "inventory text '" + rowText(a.inv.lines.lineText[row]) + "' instead of '" + r.model.inventory[row] + "'" + where);
    }
}

void checkTally(Run& r) {
    const DayTally& t = app(r).tally;
    const Model& m = r.model;
    check(r, t.pomodoroCount == countOf(m, "xX"), "pomodoroCount " + std::to_string(t.pomodoroCount));
    check(r, t.internalCount == countOf(m, "'"), "internalCount " + std::to_string(t.internalCount));
    check(r, t.externalCount == countOf(m, "-"), "externalCount " + std::to_string(t.externalCount));
    check(r, t.doneCount == countOf(m, "vV"), "doneCount " + std::to_string(t.doneCount));
    check(r, t.abandonedCount == m.abandoned,
          "abandonedCount " + std::to_string(t.abandonedCount) + " instead of " + std::to_string(m.abandoned));
    check(r, t.dayUsed == m.dayUsed, "dayUsed " + std::to_string(t.dayUsed));
    const App& a = app(r);
    check(r, a.todayIndex == r.clock.day - 1, "today's record index");
    check(r, std::memcmp(&a.month.day[a.todayIndex], &t, sizeof t) == 0, "today's month record differs from the tally");
}

void checkFiles(Run& r) {
    std::vector<unsigned char> bytes;
    bool there = plat::readFile(todayPath(r), DailyTaskFileBytes + 1, bytes);
    if (!r.saved.sheet) {
        check(r, !there, "a daily-task file before the day's first save");
    } else if (check(r, there && bytes.size() == DailyTaskFileBytes, "the daily-task file is missing or cut")) {
        TaskFileImage img = decodeTaskFile(bytes, TaskLayout::Rows25);
        check(r, bytesOf(img.text, sizeof img.text) == r.saved.text, "the daily-task file's text");
        check(r, bytesOf(img.cells, sizeof img.cells) == r.saved.cells, "the daily-task file's marks");
        check(r, bytesOf(img.tally, sizeof img.tally) == r.saved.tally, "the daily-task file's tally");
    }
    if (!r.saved.inventory) return;
    there = plat::readFile(r.site.work + "/InvList.txt", TextBlockBytes + 1, bytes);
    if (check(r, there && bytes.size() == TextBlockBytes, "the inventory file is missing or cut")) {
        char rows[LineCount][LineBytes] = {};
        decodeTextBlock(bytes.data(), bytes.size(), rows);
        check(r, bytesOf(rows, sizeof rows) == r.saved.inventoryText, "the inventory file's text");
    }
}

void checkBoxes(Run& r) {
    for (const auto& text : r.unexpected) check(r, false, "unexpected message box: " + text);
    r.unexpected.clear();
}

void checkAll(Run& r) {
    checkSheet(r);
    checkTally(r);
    checkFiles(r);
    checkBoxes(r);
    check(r, !app(r).timer.running, "the countdown still runs between cycles");
}

// ---- restarts and days -----------------------------------------------------

std::string monthFileBytes(const std::string& path) {
    std::vector<unsigned char> bytes;
    if (!plat::readFile(path, sizeof(MonthStats) + 1, bytes)) return {};
    std::string plain(bytes.size(), '\0');
    unscrambleBlock(bytes.data(), reinterpret_cast<std::uint8_t*>(plain.data()), static_cast<std::uint32_t>(bytes.size()));
    return plain;
}

// Shows every page once, so that all page pictures are made, and measures
// the memory in use in that state.
void measureMemory(Run& r) {
    nextPageButton(r);
    nextPageButton(r);
    nextPageButton(r);
    check(r, app(r).view.currentPage == PageTodo && app(r).gfx.pageReady[PageInventory] && app(r).gfx.pageReady[PageStats],
          "every page shown once");
    long rss = rssKb();
    r.memory.push_back({r.cycle, rss, heapKb()});
}

// Ends the program state (answering Yes to the save prompt) and starts a new
// one on the same files; the month file must hold what was in memory.
void restart(Run& r, bool nextDay) {
    App& a = app(r);
    bool modified = a.sheetModified;
    Saved atExit = snapshot(a);
    std::string month = bytesOf(&a.month, sizeof a.month), monthPath = a.monthStatsPath;
    int prompts = r.promptsShown;
    stopProgram(r);
    check(r, r.promptsShown == prompts + (modified ? 1 : 0), "the save prompt at exit");
    if (modified) r.saved = atExit;  // the prompt's save wrote what was in memory
    check(r, monthFileBytes(monthPath) == month, "the month file after the exit");
    if (nextDay) {
        static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (++r.clock.day > monthDays[r.clock.month - 1]) {
            r.clock.day = 1;
            if (++r.clock.month > 12) r.clock.month = 1, ++r.clock.year;
        }
    }
    startProgram(r);
    ++r.f.restarts;
    measureMemory(r);
    if (!nextDay) check(r, bytesOf(&app(r).month, sizeof(MonthStats)) == month, "the month read back at start");
}

// The next start carries the open tasks over without marks; rows of done
// tasks stay blank; the day's counters start from zero.
void newDay(Run& r) {
    restart(r, true);
    ++r.f.days;
    for (int row = 0; row < LineCount; ++row) {
        if (r.model.marks[row].find('v') != std::string::npos) r.model.text[row].clear();
        r.model.marks[row].clear();
    }
    r.model.abandoned = 0;
    r.model.dayUsed = 0;
    r.saved.sheet = false;  // today's file does not exist before the first save
    check(r, app(r).sheetModified, "a carried-over sheet counts as modified");
}

// ---- one cycle ------------------------------------------------------------

void markLineDone(Run& r) {
    clickRow(r, r.line);
    sendCommand(app(r), CmdTaskDone);
    r.model.marks[r.line] += 'v';
    r.model.dayUsed = 1;
    ++r.f.done;
}

// Finds a line with room for three more marks, moving on (and to the next
// day) when the current one is full or done.
void prepareLine(Run& r) {
    for (;;) {
        if (r.line >= LineCount) {
            newDay(r);
            r.line = 0;
        }
        const std::string& marks = r.model.marks[r.line];
        if (r.line != HeadingRow && !isDone(marks) && marks.size() <= 5) break;
        if (r.line != HeadingRow && !isDone(marks) && marks.size() < MaxMarks && chance(r, 40)) markLineDone(r);
        ++r.line;
    }
    clickRow(r, r.line);
    if (r.model.text[r.line].empty()) {
        std::string text = "Task " + std::to_string(r.clock.day) + "/" + std::to_string(r.cycle);
        type(r, text);
        r.model.text[r.line] = text;
    }
}

void editInventory(Run& r) {
    int row = pick(r, 0, LineCount - 1);
    nextPageButton(r);
    clickRow(r, row);
    std::string& text = r.model.inventory[row];
    if (text.size() > 24) {
        sendCommand(app(r), CmdClearText);
        text.clear();
    } else {
        key(r, plat::VkEnd);
        std::string more = "ab" + std::to_string(r.cycle % 10);
        type(r, more);
        text += more;
    }
    previousPageButton(r);
    ++r.f.inventoryEdits;
}

void startPomodoro(Run& r) {
    if (chance(r, 20)) click(r, 54, 38);  // the Start/Stop Timer button
    else key(r, plat::VkF5);
    const TimerState& t = app(r).timer;
    check(r, t.running && t.inPomodoro && t.timerLine == r.line, "the Pomodoro did not start on its line");
    check(r, app(r).timer.minutesLeft == 1, "a 1-minute Pomodoro");
    r.model.dayUsed = 1;
}

// Things the user does on given ticks of a Pomodoro.
struct PomodoroPlan {
    std::vector<std::pair<int, char>> interruptions;  // tick, mark
    int caretMoveAt = -1, pageAt = -1, backAt = -1, page = PageInventory, stopAt = -1;
};

PomodoroPlan planPomodoro(Run& r) {
    PomodoroPlan p;
    int room = MaxMarks - static_cast<int>(r.model.marks[r.line].size()) - 1;
    int n = std::min(room, pick(r, 0, 2));
    for (int i = 0; i < n; ++i) p.interruptions.push_back({pick(r, 1 + 15 * i, 15 + 15 * i), chance(r, 50) ? '\'' : '-'});
    if (chance(r, 15)) p.caretMoveAt = 35;
    if (chance(r, 25)) {
        p.pageAt = pick(r, 36, 45);
        p.page = chance(r, 50) ? PageInventory : PageStats;
        if (chance(r, 50)) p.backAt = p.pageAt + 5;
    }
    if (chance(r, 10)) p.stopAt = pick(r, 1, PomodoroTicks - 1);
    return p;
}

void interrupt(Run& r, char mark) {
    ctrl(r, mark == '\'' ? 'I' : 'E');
    r.model.marks[r.line] += mark;  // to the timer's line, wherever the caret is
    r.model.dayUsed = 1;
    ++r.f.interruptions;
}

void switchPage(Run& r, int page) {
    if (page == PageStats) previousPageButton(r);
    else nextPageButton(r);
    check(r, app(r).view.currentPage == page, "the page switch");
    ++r.f.pageSwitches;
}

void switchBack(Run& r, int page) {
    if (page == PageStats) nextPageButton(r);
    else previousPageButton(r);
    check(r, app(r).view.currentPage == PageTodo, "the page switch back");
}

void userActsAt(Run& r, const PomodoroPlan& p, int t) {
    for (const auto& [at, mark] : p.interruptions)
        if (at == t) interrupt(r, mark);
    if (t == p.caretMoveAt) key(r, plat::VkDown);
    if (t == p.pageAt) switchPage(r, p.page);
    if (t == p.backAt) switchBack(r, p.page);
}

void answerQuestion(Run& r) {
    int roll = pick(r, 0, 99);
    r.answer = roll < 70 ? plat::IdYes : roll < 85 ? plat::IdNo : plat::IdCancel;
}

void recordAnswer(Run& r) {
    ++r.f.questions;
    if (r.answer == plat::IdYes) {
        r.model.marks[r.line] += 'X';
        ++r.f.yes;
    } else if (r.answer == plat::IdNo) {
        ++r.model.abandoned;
        ++r.f.no;
    } else {
        ++r.f.cancel;
    }
}

// Returns false when the Pomodoro was stopped.
bool runPomodoro(Run& r) {
    PomodoroPlan p = planPomodoro(r);
    answerQuestion(r);
    int questions = r.questionsShown;
    for (int t = 1; t <= PomodoroTicks; ++t) {
        userActsAt(r, p, t);
        if (t == p.stopAt) {
            key(r, plat::VkF6);
            check(r, !app(r).timer.running && app(r).view.currentPage == PageTodo, "F6 stops the Pomodoro");
            ++r.model.abandoned;
            ++r.f.stops;
            return false;
        }
        check(r, r.questionsShown == questions, "the question came early");
        tick(r);
    }
    check(r, r.questionsShown == questions + 1, "the question at the 60th tick");
    check(r, app(r).view.currentPage == PageTodo, "the end of a Pomodoro shows the To-do Sheet");
    recordAnswer(r);
    return true;
}

void runBreak(Run& r) {
    int counted = countOf(r.model, "xX");
    const TimerState& t = app(r).timer;
    bool due = app(r).settings.breaktimerminutes != 0 && counted != 0;
    if (!check(r, t.running == due && !t.inPomodoro, "a break follows when due")) return;
    if (!due) return;
    int minutes = counted % 4 == 0 ? 15 : 1;
    check(r, t.minutesLeft == minutes, "the break's length");
    ++(minutes == 15 ? r.f.longBreaks : r.f.breaks);
    if (chance(r, 8)) {
        for (int i = pick(r, 0, 59); i > 0; --i) tick(r);
        key(r, plat::VkF6);
        ++r.f.breakStops;
        return;
    }
    if (chance(r, 3)) {
        for (int i = pick(r, 0, 59); i > 0; --i) tick(r);
        restart(r, false);  // closing is allowed during a break; it ends the break
        return;
    }
    int ends = r.breakEndsShown, n = 0;
    while (app(r).timer.running && n <= minutes * 60) {
        tick(r);
        ++n;
    }
    check(r, n == minutes * 60 && r.breakEndsShown == ends + 1, "the break lasts its minutes to the tick");
}

void save(Run& r) {
    ctrl(r, 'S');
    check(r, !app(r).sheetModified, "Ctrl+S leaves the sheet unmodified");
    r.saved = snapshot(app(r));
    ++r.f.saves;
}

void runCycle(Run& r) {
    if (chance(r, 15)) editInventory(r);
    prepareLine(r);
    startPomodoro(r);
    if (runPomodoro(r)) runBreak(r);
    runEventLoop(r);
    if (chance(r, 30)) save(r);
    if (r.cycle % RestartEvery == RestartEvery - 1 || chance(r, 3)) restart(r, false);
    checkAll(r);
    ++r.f.cycles;
}

// ---- set-up ---------------------------------------------------------------

void writeSettings(Run& r) {
    fs::create_directories(r.site.work + "/dailytask");
    fs::create_directories(r.site.work + "/stats");
    fs::create_directories(r.site.config + "/Klemmora");
    std::ofstream conf(r.site.config + "/Klemmora/klemmora.conf");
    // The version check goes to a closed port on this machine: it runs
    // (thread, notice, log lines) without reaching the network.
    conf << "[General]\nwkdir=" << r.site.work << "\nwebsite=http://127.0.0.1:1\n"
         << "[settings]\npomtimerminutes=1\nbreaktimerminutes=1\nplayalarm=off\nplayticking=off\n";
}

void setUp(Run& r, char** argv) {
    world::startBackend(true, 1, argv);
    r.site = world::makeSite("long-run");
    writeSettings(r);
    world::installQuietUser(r.user, plat::IdOk);
    r.user.messageBox = [&r](const plat::MessageBoxSpec& s) { return scriptedBox(r, s); };
    plat::setMonotonicOverride(plat::monotonicMs());
}


// The lowest of the measurements taken within the cycles [from, to], or the
// first one after `from` when none falls inside.
MemorySample lowest(const std::vector<MemorySample>& m, int from, int to) {
    const MemorySample* low = nullptr;
    for (const auto& x : m) {
        if (x.cycle < from) continue;
        if (x.cycle > to) {
            if (!low) low = &x;
            break;
        }
        if (!low || x.rssKb < low->rssKb) low = &x;
    }
    return low ? *low : m.back();
}

void printFigures(const Figures& f) {
    std::printf("cycles run: %ld, ticks dispatched: %ld, checks passed: %ld of %ld\n", f.cycles, f.ticks,
                f.checks - f.failures, f.checks);
    std::printf("answers: %ld (Yes %ld, No %ld, Cancel %ld); Pomodoros stopped with F6: %ld\n", f.questions, f.yes, f.no,
                f.cancel, f.stops);
    std::printf("breaks: %ld of 1 minute, %ld of 15 minutes, %ld stopped; interruptions: %ld; tasks done: %ld\n",
                f.breaks, f.longBreaks, f.breakStops, f.interruptions, f.done);
    std::printf("saves (Ctrl+S): %ld; restarts: %ld (%ld of them onto a new day); page switches: %ld; "
                "inventory edits: %ld; version checks: %ld\n",
                f.saves, f.restarts, f.days, f.pageSwitches, f.inventoryEdits, f.versionChecks);
}

}  // namespace

int main(int argc, char** argv) {
    int cycles = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (cycles < 1) return 2;
    Run r;
    setUp(r, argv);
    long rssBackend = rssKb();
    startProgram(r);
    check(r, app(r).settings.pomtimerminutes == 1 && app(r).settings.breaktimerminutes == 1, "settings file read");
    measureMemory(r);
    for (r.cycle = 0; r.cycle < cycles; ++r.cycle) runCycle(r);
    restart(r, false);  // the last measurement, in the same state as the others
    checkAll(r);
    stopProgram(r);
    plat::setScriptedUser(nullptr);
    world::removeSite(r.site);

    // Warm-up is the first tenth of the run (at least 5 cycles). The figure
    // after it is the lowest measurement of the next tenth, the end figure
    // the lowest of the last tenth (the final restart included).
    int warm = std::max(5, cycles / 10), span = std::max(1, cycles / 10);
    MemorySample start = r.memory.front(), after = lowest(r.memory, warm, warm + span),
                 end = lowest(r.memory, cycles - span, cycles);
    long heapGrowth = end.heapKb - after.heapKb, rssGrowth = end.rssKb - after.rssKb;
    printFigures(r.f);
    std::printf("days: 2026-1-27 to %d-%d-%d\n", r.clock.year, r.clock.month, r.clock.day);
    std::printf("memory, measured after each restart with every page shown (%zu times):\n", r.memory.size());
    std::printf("  RSS: with the backend only %ld kB, at start %ld kB, after warm-up (cycle %d) %ld kB, at the end "
                "(cycle %d) %ld kB: %+ld kB (bound %ld kB)\n",
                rssBackend, start.rssKb, after.cycle, after.rssKb, end.cycle, end.rssKb, rssGrowth, RssBoundKb);
    std::printf("  heap in use: at start %ld kB, after warm-up %ld kB, at the end %ld kB: %+ld kB (bound %ld kB)\n",
                start.heapKb, after.heapKb, end.heapKb, heapGrowth, HeapBoundKb);
    bool memoryOk = heapGrowth <= HeapBoundKb && rssGrowth <= RssBoundKb;
    if (KLEMMORA_ASAN) std::printf("  (built with AddressSanitizer: the bounds are not applied)\n");
    bool ok = r.f.failures == 0 && (memoryOk || KLEMMORA_ASAN);
    std::printf("%s\n", ok ? "PASSED" : "FAILED");
    return ok ? 0 : 1;
}
