// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/files/file_sync.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/files/daily_task.h"
#include "app/files/data_files.h"
#include "app/files/inventory_file.h"
#include "app/files/month_stats.h"
#include "app/state/app.h"
#include "app/state/day_record.h"
#include "app/state/event_log.h"
#include "app/view/pages.h"
#include "app/view/render.h"
#include "app/view/sheet_page.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/services.h"
#include "storage/daily_task_name.h"
#include "storage/month_stats.h"
#include "storage/task_file_format.h"

namespace {

constexpr const char* UnreadableHeadline = "This file could not be read:";

FileStamp stampOf(const std::string& path, const std::vector<unsigned char>& bytes) {
    FileStamp s;
    s.existed = true;
    s.size = bytes.size();
    s.hash = bytesHash(bytes.data(), bytes.size());
    std::uint64_t size = 0;
    if (!plat::fileTimes(path, size, s.mtimeNs)) s.mtimeNs = 0;
    return s;
}

// The content, not the time, decides: a sync tool or a share may put an old
// time back on new bytes, and a touch changes nothing worth a box.
bool sameFile(const FileStamp& x, const FileStamp& y) {
    return x.existed == y.existed && (!x.existed || (x.size == y.size && x.hash == y.hash));
}

// The file as it is now; false when it is there but cannot be read (said
// in a box by the reader, which also keeps it from being written).
bool readNow(App& a, const std::string& path, std::size_t limit, std::vector<unsigned char>& bytes, FileStamp& now) {
    plat::ReadResult r = plat::readRegularFile(path, limit, bytes);
    if (r == plat::ReadResult::Unreadable) {
        int e = plat::lastError();
        // A folder or a pipe in the file's place holds no other version: the
        // writer says why it cannot save there.
        if (e == EISDIR || e == plat::ErrIsPipe || e == plat::ErrIsDevice || e == plat::ErrIsSocket) {
            now = FileStamp{};
            return true;
        }
        // A file that cannot be read may hold another's work: said, and kept.
        r = readDataFile(a, path, limit, bytes, UnreadableHeadline, plat::MbIconWarning);
    }
    if (r == plat::ReadResult::Unreadable) return false;
    now = r == plat::ReadResult::Read ? stampOf(path, bytes) : FileStamp{};
    return true;
}

bool hasUnsavedContent(const SyncedFile& f, const std::vector<unsigned char>& mine) {
    return !f.contentKnown || f.contentHash != bytesHash(mine.data(), mine.size());
}

std::vector<unsigned char> todoBytes(const App& a) { return encodeTaskFile(a.todo, a.tally); }

std::vector<unsigned char> inventoryBytes(const App& a) {
    std::vector<unsigned char> out(TextBlockBytes);
    encodeTextBlock(a.inv.lines, out.data());
    return out;
}

// The caret stays on its line and, as far as the line's new text reaches,
// at its column.
void caretAt(App& a, SheetLines& lines, PageCaret& c, int column) {
    int len = lines.lineLength[c.line];
    column = std::clamp(column, 0, len);
    lines.caretColumn[c.line] = column;
    int x = TextLeft;
    for (int i = 0; i < column; ++i) x += widthOf(a, static_cast<unsigned char>(lines.lineText[c.line][i]));
    c.x = x;
    c.y = rowY(c.line);
}

struct KeptView {
    int page = PageTodo;
    PageCaret todo, inv;
    int todoColumn = 0, invColumn = 0;
};

KeptView keepView(App& a) {
    KeptView k;
    k.page = a.view.currentPage;
    k.todo = a.todo.caret;
    k.inv = a.inv.caret;
    if (k.page == PageTodo) k.todo = {a.view.caretX, a.view.caretY, a.view.currentLine};
    if (k.page == PageInventory) k.inv = {a.view.caretX, a.view.caretY, a.view.currentLine};
    k.todoColumn = a.todo.lines.caretColumn[k.todo.line];
    k.invColumn = a.inv.lines.caretColumn[k.inv.line];
    return k;
}

void restoreView(App& a, KeptView k) {
    if (a.view.currentPage == PageTodo) drawLineMarker(a, false);
    // Widths are measured in the text pages' font, which page 0 has selected.
    a.view.currentPage = PageTodo;
    caretAt(a, a.todo.lines, k.todo, k.todoColumn);
    caretAt(a, a.inv.lines, k.inv, k.invColumn);
    a.todo.caret = k.todo;
    a.inv.caret = k.inv;
    // Leaving page 2 stores no caret, so the kept ones are what is loaded.
    a.view.currentPage = PageStats;
    showPage(a, k.page);
}

// The sheet as the file now holds it, with the caret and page kept.
void reloadTodo(App& a, const std::string& path, const std::vector<unsigned char>& bytes) {
    KeptView k = keepView(a);
    if (a.view.currentPage != PageTodo) showPage(a, PageTodo);
    drawLineMarker(a, false);
    const DayTally recordBefore = todaysRecord(a);
    TaskFileImage img = decodeTaskFile(bytes, TaskLayout::Rows25);
    clearTodoSheet(a, true);
    std::memcpy(a.todo.lines.lineText, img.text, sizeof img.text);
    std::memcpy(a.todo.storedScoreCells, img.cells, sizeof img.cells);
    a.tally.dayUsed = img.tally[0];
    a.tally.abandonedCount = img.tally[2];
    a.sheetFilePath = path;
    a.sheetFileTitle = fileNameOf(path);
    takeStoredMarks(a);
    drawSheetLines(a, true);
    settleTodaysRecord(a, recordBefore);
    drawHeadings(a);
    restoreView(a, k);
    trackTodo(a, &bytes);
    a.sheetModified = hasUnsavedContent(a.sync.inv, inventoryBytes(a));
}

void reloadInventory(App& a, const std::vector<unsigned char>& bytes) {
    KeptView k = keepView(a);
    clearLines(a.inv.lines);
    decodeTextBlock(bytes.data(), bytes.size(), a.inv.lines.lineText);
    if (a.gfx.pageReady[PageInventory]) eraseOn(a, PageInventory, 60, 52, 610, 813);
    drawInventoryLines(a);
    restoreView(a, k);
    trackInventory(a, &bytes);
    a.sheetModified = hasUnsavedContent(a.sync.todo, todoBytes(a));
}

std::string timeText() {
    plat::LocalTime t = plat::localTime();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

// A free name beside the file for the version kept aside; empty when there
// is none (a folder that cannot be looked into), as a taken one would be
// written over.
std::string freeConflictPath(const std::string& path) {
    std::string base = conflictPath(path, plat::hostName(), timeText());
    std::vector<unsigned char> probe;
    for (int n = 1; n < 100; ++n) {
        std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        if (plat::readRegularFile(name, 0, probe) == plat::ReadResult::Missing) return name;
    }
    return {};
}

// Both versions are kept: the box says where, and the user picks which one
// keeps the file's own name.
// While a Pomodoro runs on the page there is no choice: the page stays.
SaveCheck keepBoth(App& a, SyncedFile& f, const std::string& path, std::size_t limit,
                   const std::vector<unsigned char>& mine, std::vector<unsigned char> theirs, const char* what,
                   void (*reload)(App&, const std::vector<unsigned char>&), bool keepPage) {
    std::string aside = freeConflictPath(path);
    if (aside.empty()) {
        logEvent(a, "No free name for a copy beside " + path);
        plat::messageBox({"Klemmora found no free name beside this file for the version another program wrote:\n\n" +
                              path + "\n\nNothing was saved; both versions stay as they are.",
                          "Error Saving a Copy Beside the File", plat::MbIconError});
        return SaveCheck::Refused;
    }
    std::string text = std::string(what) +
                       " was changed by another program (another machine, through a sync tool?) since Klemmora read "
                       "it, and this run has changes to it that are not saved:\n\n" +
                       path + "\n\nKlemmora keeps both versions.\n";
    bool mineUnderName = true;
    if (keepPage) {
        plat::messageBox({text + "This run's version, which a Pomodoro runs on, is saved under the file's name, and "
                                 "the other one is kept beside it as\n" + fileNameOf(aside),
                          MainTitle, plat::MbIconWarning});
    } else {
        int answer = plat::messageBox({text + "Yes: this run's version is saved under the file's name, and the other "
                                              "one is kept beside it as\n" + fileNameOf(aside) +
                                           "\nNo: the other version stays under the file's name and is shown here, "
                                           "and this run's version is saved beside it under that name.",
                                       MainTitle, plat::MbYesNo | plat::MbIconWarning});
        mineUnderName = answer == plat::IdYes;
    }
    // The box may have stayed open for a while: a version that came
    // meanwhile is the other version now, and it is the one kept.
    std::vector<unsigned char> latest;
    FileStamp now;
    if (!readNow(a, path, limit, latest, now)) return SaveCheck::Refused;
    if (now.existed) theirs = std::move(latest);
    const std::vector<unsigned char>& asideBytes = mineUnderName ? theirs : mine;
    if (!writeDataFile(a, aside, asideBytes.data(), asideBytes.size(), "Error Saving a Copy Beside the File")) {
        logEvent(a, "Conflict copy not written: " + aside);
        return SaveCheck::Refused;
    }
    logEvent(a, std::string("Changed elsewhere, both kept: ") + path + (mineUnderName ? " (this run's), " : " (the other's), ") +
                    aside + (mineUnderName ? " (the other's)" : " (this run's)"));
    if (mineUnderName) {
        // The other version is safe beside it: the file is now this run's to write.
        f.disk = stampOf(path, theirs);
        return SaveCheck::Write;
    }
    reload(a, theirs);
    return SaveCheck::Reloaded;
}

void reloadTodoFromFollowed(App& a, const std::vector<unsigned char>& bytes) {
    reloadTodo(a, a.sync.todo.path, bytes);
}

// A sheet a Pomodoro runs on is never swapped under it: its mark belongs to
// the task as this run shows it, so a change elsewhere is kept beside it.
SaveCheck checkBeforeSave(App& a, SyncedFile& f, const std::string& path, std::size_t limit,
                          const std::vector<unsigned char>& mine, const char* what,
                          void (*reload)(App&, const std::vector<unsigned char>&), bool keepPage = false) {
    // A file that could not be read at its load is refused by the writer.
    if (isKeptUnwritten(a, path)) return SaveCheck::Write;
    if (f.path != path) {
        // Not followed under this name yet: whatever is there is another's.
        f = SyncedFile{path, {}, false, 0};
    }
    std::vector<unsigned char> theirs;
    FileStamp now;
    if (!readNow(a, path, limit, theirs, now)) return SaveCheck::Refused;
    if (sameFile(now, f.disk)) return SaveCheck::Write;
    if (!now.existed) {
        logEvent(a, "Removed by another program, saved again: " + path);
        return SaveCheck::Write;
    }
    if (now.hash == bytesHash(mine.data(), mine.size())) {
        f.disk = now;
        return SaveCheck::Write;
    }
    if (!keepPage && !hasUnsavedContent(f, mine)) {
        logEvent(a, "Changed by another program, loaded: " + path);
        a.sync.busy = true;
        reload(a, theirs);
        a.sync.busy = false;
        return SaveCheck::Reloaded;
    }
    a.sync.busy = true;
    SaveCheck r = keepBoth(a, f, path, limit, mine, std::move(theirs), what, reload, keepPage);
    a.sync.busy = false;
    return r;
}

// The followed files and the folders that hold them, as far as they exist:
// a month's folder made by another machine is seen through its parent.
std::vector<std::string> watchedPaths(const App& a) {
    std::vector<std::string> out;
    auto add = [&out](const std::string& d) {
        if (plat::isDirectory(d) && std::find(out.begin(), out.end(), d) == out.end()) out.push_back(d);
    };
    std::vector<unsigned char> none;
    for (const SyncedFile* f : {&a.sync.todo, &a.sync.inv})
        if (!f->path.empty() && plat::readRegularFile(f->path, 0, none) == plat::ReadResult::Read)
            out.push_back(f->path);
    add(a.workDir);
    const std::string& todo = a.sync.todo.path;
    std::string daily = a.workDir + "/dailytask";
    if (todo.rfind(daily + "/", 0) == 0) {
        add(daily);
        for (std::size_t at = todo.find('/', daily.size() + 1); at != std::string::npos; at = todo.find('/', at + 1))
            add(todo.substr(0, at));
    } else if (!todo.empty()) {
        add(todo.substr(0, todo.find_last_of('/')));
    }
    return out;
}

void followOne(App& a, SyncedFile& f, std::size_t limit, const std::vector<unsigned char>& mine,
               void (*reload)(App&, const std::vector<unsigned char>&), bool keepPage = false) {
    if (f.path.empty()) return;
    std::vector<unsigned char> theirs;
    plat::ReadResult r = plat::readRegularFile(f.path, limit, theirs);
    if (r != plat::ReadResult::Read) return;  // gone or unreadable: the next save says so
    FileStamp now = stampOf(f.path, theirs);
    if (sameFile(now, f.disk) || now.hash == bytesHash(mine.data(), mine.size())) return;
    if (keepPage || hasUnsavedContent(f, mine)) {
        if (f.announcedHash != now.hash) logEvent(a, "Changed by another program, kept for the next save: " + f.path);
        f.announcedHash = now.hash;  // said once per change
        return;
    }
    logEvent(a, "Changed by another program, loaded: " + f.path);
    reload(a, theirs);
}

void reloadInventoryFromFollowed(App& a, const std::vector<unsigned char>& bytes) { reloadInventory(a, bytes); }

}  // namespace

std::uint64_t bytesHash(const void* data, std::size_t size) {
    // FNV-1a, 64 bits: enough to tell two versions of a small file apart.
    std::uint64_t h = 1469598103934665603ULL;
    auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ULL;
    }
    return h;
}

std::string todoSavePath(const App& a) {
    if (a.sheetFileTitle.empty())
        return dailyTaskPath(a.workDir, a.todayYear, a.todayMonth,
                             dailyTaskFileName(a.todayYear, a.todayMonth, a.todayIndex + 1));
    return sheetSavePath(a, currentLayoutName(a.sheetFileTitle));
}

void trackTodo(App& a, const std::vector<unsigned char>* readBytes) {
    SyncedFile& f = a.sync.todo;
    f.path = todoSavePath(a);
    if (readBytes && a.sheetFilePath == f.path) {
        f.disk = stampOf(f.path, *readBytes);
    } else {
        std::vector<unsigned char> bytes;
        plat::ReadResult r = plat::readRegularFile(f.path, DailyTaskFileBytes + 1, bytes);
        f.disk = r == plat::ReadResult::Read ? stampOf(f.path, bytes) : FileStamp{};
    }
    noteTodoContent(a);
    if (a.windowCreated) watchDataFiles(a);
}

void trackInventory(App& a, const std::vector<unsigned char>* readBytes) {
    SyncedFile& f = a.sync.inv;
    noteRead(f, inventoryPath(a), readBytes);
    noteInventoryContent(a);
}

void noteRead(SyncedFile& f, const std::string& path, const std::vector<unsigned char>* bytes) {
    f.path = path;
    f.disk = bytes ? stampOf(path, *bytes) : FileStamp{};
}

void noteTodoContent(App& a) {
    SyncedFile& f = a.sync.todo;
    std::vector<unsigned char> mine = todoBytes(a);
    f.contentHash = bytesHash(mine.data(), mine.size());
    f.contentKnown = !a.sheetModified || (f.disk.existed && f.disk.hash == f.contentHash);
}

void noteInventoryContent(App& a) {
    std::vector<unsigned char> mine = inventoryBytes(a);
    a.sync.inv.contentKnown = true;
    a.sync.inv.contentHash = bytesHash(mine.data(), mine.size());
}

void trackWritten(SyncedFile& f, const std::string& path, const std::vector<unsigned char>& bytes) {
    f.path = path;
    f.disk = stampOf(path, bytes);
    f.contentKnown = true;
    f.contentHash = f.disk.hash;
}

SaveCheck checkTodoBeforeSave(App& a, const std::vector<unsigned char>& mine) {
    return checkBeforeSave(a, a.sync.todo, a.sheetFilePath, DailyTaskFileBytes + 1, mine, "The To-do Sheet's file",
                           reloadTodoFromFollowed, a.timer.inPomodoro);
}

SaveCheck checkInventoryBeforeSave(App& a, const std::vector<unsigned char>& mine) {
    return checkBeforeSave(a, a.sync.inv, inventoryPath(a), TextBlockBytes + 1, mine, "The Activity Inventory's file",
                           reloadInventoryFromFollowed);
}

std::string conflictPath(const std::string& path, const std::string& host, const std::string& time) {
    // A full host name ("laptop.pomona.edu") would put ".pom" into the name,
    // which reads as the oldest layout: the copy would not open, and a save
    // of it would go to a name cut at that point.
    std::string plainHost = host;
    std::replace(plainHost.begin(), plainHost.end(), '.', '-');
    return path + ".conflict-" + plainHost + "-" + time;
}

void watchDataFiles(App& a) {
    plat::watchPaths(watchedPaths(a), [&a] { onDataFilesChanged(a); });
}

void stopWatchingDataFiles() { plat::watchPaths({}, {}); }

void onDataFilesChanged(App& a) {
    if (!a.windowCreated || a.destroyed || a.sync.busy) return;
    // At the end-of-Pomodoro question the sheet stays as the question saw it.
    if (a.timer.timerLine >= 0 && !a.timer.running) return;
    a.sync.busy = true;
    if (a.sync.todo.path == todoSavePath(a))
        followOne(a, a.sync.todo, DailyTaskFileBytes + 1, todoBytes(a), reloadTodoFromFollowed, a.timer.inPomodoro);
    followOne(a, a.sync.inv, TextBlockBytes + 1, inventoryBytes(a), reloadInventoryFromFollowed);
    a.sync.busy = false;
    // A folder made meanwhile (the month's) is watched from now on.
    watchDataFiles(a);
}

bool isRunDayToday(const App& a) {
    plat::LocalTime now = plat::localTime();
    return now.year == a.todayYear && now.month == a.todayMonth && now.day == a.todayIndex + 1;
}

namespace {

bool rowHasDoneMark(const std::uint8_t* cells) { return std::memchr(cells, 'v', CellCount) != nullptr; }

// The new day's sheet: its own file when there is one (another machine
// may have begun the day), else the day before's open tasks without marks.
void beginDaySheet(App& a) {
    KeptView k = keepView(a);
    if (a.view.currentPage != PageTodo) showPage(a, PageTodo);
    drawLineMarker(a, false);
    std::string title = dailyTaskFileName(a.todayYear, a.todayMonth, a.todayIndex + 1);
    std::string path = dailyTaskPath(a.workDir, a.todayYear, a.todayMonth, title);
    std::vector<unsigned char> bytes;
    plat::ReadResult r = readDataFile(a, path, DailyTaskFileBytes, bytes, UnreadableHeadline, plat::MbIconWarning);
    TaskFileImage img;
    if (r == plat::ReadResult::Read) {
        img = decodeTaskFile(bytes, TaskLayout::Rows25);
    } else {
        std::memcpy(img.text, a.todo.lines.lineText, sizeof img.text);
        for (int row = 0; row < LineCount; ++row)
            if (rowHasDoneMark(a.todo.scores.cell[row])) std::memset(img.text[row], 0, LineBytes);
        std::memset(img.cells, 0, sizeof img.cells);
        std::memset(img.tally, 0, sizeof img.tally);
    }
    clearTodoSheet(a, true);
    std::memcpy(a.todo.lines.lineText, img.text, sizeof img.text);
    std::memcpy(a.todo.storedScoreCells, img.cells, sizeof img.cells);
    a.tally.dayUsed = img.tally[0];
    a.tally.abandonedCount = img.tally[2];
    if (r == plat::ReadResult::Read) {
        a.sheetFileTitle = title;
        a.sheetFilePath = path;
    } else {
        a.sheetFileTitle.clear();
        a.sheetModified = true;
    }
    takeStoredMarks(a);
    drawSheetLines(a, true);
    drawHeadings(a);
    refreshBadPomsIndicator(a, true);
    // Rows keep their places from day to day, so the caret stays on its task.
    restoreView(a, k);
    trackTodo(a, r == plat::ReadResult::Read ? &bytes : nullptr);
}

}  // namespace

bool followDayChange(App& a) {
    if (!a.windowCreated || a.destroyed || a.sync.busy || isRunDayToday(a)) return true;
    // A Pomodoro, and its question, count into the day it started on.
    if (a.timer.inPomodoro || a.timer.timerLine >= 0) return true;
    bool ownSheet = sheetOwnsTodaysRecord(a);
    if (ownSheet && a.sheetModified) {
        // saveDailyTask names an untitled sheet after the run's day.
        if (!saveDailyTask(a) || !saveInventory(a)) return false;
    }
    saveMonthStats(a);
    a.sync.busy = true;
    int oldMonth = a.todayMonth, oldYear = a.todayYear;
    a.dateStamp = plat::localTime();
    a.todayIndex = a.dateStamp.day - 1;
    a.todayMonth = a.dateStamp.month;
    a.todayYear = a.dateStamp.year;
    logEvent(a, "New day: " + std::to_string(a.todayYear) + "-" + std::to_string(a.todayMonth) + "-" +
                    std::to_string(a.todayIndex + 1));
    if (a.todayMonth != oldMonth || a.todayYear != oldYear) {
        a.monthStatsPath = monthStatsFileName(a.workDir, a.todayYear, a.todayMonth);
        a.month = MonthStats{};
        a.sync.monthOnDisk = MonthStats{};
        beginMonthStatsRead(a);
        finishMonthStatsRead(a);
    }
    // Another machine may have counted into the new day already (its month
    // record was just read or merged): the new sheet adds to that, never
    // replaces it.
    const DayTally fileHad = todaysRecord(a);
    a.dayBase = DayTally{};
    if (ownSheet) beginDaySheet(a);
    else trackTodo(a);
    // The new day's record holds what its sheet counts and what the file had.
    settleTodaysRecord(a, fileHad);
    a.sync.busy = false;
    return true;
}

void beginNewDayIfIdle(App& a) {
    if (!a.sheetModified && a.windowCreated && !isRunDayToday(a)) followDayChange(a);
}
