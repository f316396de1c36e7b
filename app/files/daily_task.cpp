// SPDX-License-Identifier: GPL-3.0-or-later
// Loading the day's sheet at start-up, saving it, and the save prompt.
#include "app/files/daily_task.h"

#include <cstring>
#include <vector>

#include "app/dialogs/settings.h"
#include "app/files/data_files.h"
#include "app/files/file_sync.h"
#include "app/files/inventory_file.h"
#include "app/files/month_stats.h"
#include "app/state/app.h"
#include "app/state/day_record.h"
#include "app/state/event_log.h"
#include "app/view/render.h"
#include "app/view/sheet_page.h"
#include "cycle/marks.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/services.h"
#include "platform/store.h"
#include "storage/daily_task_name.h"
#include "storage/task_file_format.h"

namespace {

constexpr std::size_t LastFileNameLimit = 32767;

void takeImage(App& a, const TaskFileImage& img) {
    std::memcpy(a.todo.lines.lineText, img.text, sizeof img.text);
    std::memcpy(a.todo.storedScoreCells, img.cells, sizeof img.cells);
}

bool rowHasDoneMark(const std::uint8_t* cells) { return std::memchr(cells, 'v', CellCount) != nullptr; }

// A new day starts from the last saved sheet: its open tasks come over
// without marks, done tasks leave blank rows (rows are not closed up).
void carryOver(App& a, const TaskFileImage& img) {
    clearTodoSheet(a, true);
    std::memcpy(a.todo.lines.lineText, img.text, sizeof img.text);
    for (int r = 0; r < LineCount; ++r)
        if (rowHasDoneMark(img.cells[r])) std::memset(a.todo.lines.lineText[r], 0, LineBytes);
    a.sheetModified = true;
}

constexpr const char* UnreadableHeadline = "This file could not be read:";
constexpr const char* SaveErrorText = "Error Saving To-do Sheet";

void loadLastSheet(App& a) {
    std::string last;
    if (readSetupValue("last2dofilename", last, LastFileNameLimit) != 0) return;
    std::vector<unsigned char> bytes;
    if (readDataFile(a, last, DailyTaskFileBytes, bytes, UnreadableHeadline, plat::MbIconWarning) !=
        plat::ReadResult::Read)
        return;
    a.sheetFilePath = last;
    carryOver(a, decodeTaskFile(bytes, TaskLayout::Rows25));
}

bool writeSheet(App& a, const std::vector<unsigned char>& bytes) {
    return writeDataFile(a, a.sheetFilePath, bytes.data(), bytes.size(), SaveErrorText);
}

}  // namespace

std::string sheetSavePath(const App& a, const std::string& title) {
    // The clock may have been read anew past midnight (a check-up report)
    // while the run's day goes on: its sheet still belongs in its own month.
    if (sheetOwnsTodaysRecord(a)) return dailyTaskPath(a.workDir, a.todayYear, a.todayMonth, title);
    return dailyTaskPath(a.workDir, a.dateStamp.year, a.dateStamp.month, title);
}

namespace {

// A new sheet is the run's day's: the day the run started on, until a new
// day has begun (after midnight a running Pomodoro still counts into the
// day it started on, and so does its sheet).
void nameSheetFile(App& a) {
    if (a.sheetFileTitle.empty()) {
        a.dateStamp = plat::localTime();
        if (a.todayIndex >= 0) {
            a.dateStamp.year = a.todayYear;
            a.dateStamp.month = a.todayMonth;
            a.dateStamp.day = a.todayIndex + 1;
        }
        a.sheetFileTitle = dailyTaskFileName(a.dateStamp.year, a.dateStamp.month, a.dateStamp.day);
    } else {
        a.sheetFileTitle = currentLayoutName(a.sheetFileTitle);
    }
    a.sheetFilePath = sheetSavePath(a, a.sheetFileTitle);
}

bool saveFailed(App& a) {
    a.sheetModified = true;
    return false;
}

}  // namespace



void clearTodoSheet(App& a, bool storedMarksToo) {
    clearLines(a.todo.lines);
    a.todo.scores = ScoreCells{};
    if (storedMarksToo) std::memset(a.todo.storedScoreCells, 0, sizeof a.todo.storedScoreCells);
    a.tally = DayTally{};
}

void loadStartSheet(App& a) {
    plat::LocalTime now = plat::localTime();
    std::string title = dailyTaskFileName(now.year, now.month, now.day);
    std::string path = dailyTaskPath(a.workDir, now.year, now.month, title);
    std::vector<unsigned char> bytes;
    plat::ReadResult found = readDataFile(a, path, DailyTaskFileBytes, bytes, UnreadableHeadline, plat::MbIconWarning);
    if (found != plat::ReadResult::Read) {
        a.sheetFileTitle.clear();
        a.sheetFilePath.clear();
        // Today's sheet is there but unreadable: yesterday's tasks are no
        // stand-in for it, the page stays empty.
        noteRead(a.sync.todo, path, nullptr);
        if (found == plat::ReadResult::Missing) loadLastSheet(a);
        return;
    }
    noteRead(a.sync.todo, path, &bytes);
    a.sheetFileTitle = title;
    a.sheetFilePath = path;
    TaskFileImage img = decodeTaskFile(bytes, TaskLayout::Rows25);
    clearTodoSheet(a, true);
    takeImage(a, img);
    // The marks' counters come back when the stored marks are replayed.
    a.tally.dayUsed = img.tally[0];
    a.tally.abandonedCount = img.tally[2];
}

namespace {

// Writes the sheet to its file, or takes in the file's new content when it
// was changed elsewhere and this run had nothing unsaved in it.
bool writeDailyTask(App& a) {
    nameSheetFile(a);
    std::vector<unsigned char> bytes = encodeTaskFile(a.todo, a.tally);
    switch (checkTodoBeforeSave(a, bytes)) {
        case SaveCheck::Refused: return saveFailed(a);
        case SaveCheck::Reloaded: break;  // the file's new content is on the page: nothing to write
        case SaveCheck::Write:
            if (!writeSheet(a, bytes)) return saveFailed(a);
            trackWritten(a.sync.todo, a.sheetFilePath, bytes);
            break;
    }
    a.sheetModified = false;
    return true;
}

// The next start opens the file saved last.
void rememberLastSheet(const App& a) {
    plat::storeWriteString("last2dofilename", a.sheetFilePath);
    plat::storeSync();
}

}  // namespace

bool saveDailyTask(App& a) {
    logEvent(a, "Save Daily-task");
    if (!writeDailyTask(a)) return false;
    rememberLastSheet(a);
    if (a.gfx.created) drawFileTitle(a, a.sheetFileTitle);
    return true;
}

bool promptSaveChanges(App& a) {
    if (!a.sheetModified) return true;
    int answer = plat::messageBox({"To-do Sheet was modified.\nSave your changes?", MainTitle,
                                   plat::MbYesNo | plat::MbIconInformation});
    if (answer != plat::IdYes) return true;
    bool sheetSaved = saveDailyTask(a);
    bool inventorySaved = saveInventory(a);
    if (sheetSaved) saveMonthStats(a);
    return sheetSaved && inventorySaved;
}

namespace {
constexpr const char* SkippedMarksHead = "Some marks in this To-do Sheet file were skipped:\n\n";
constexpr const char* SkippedMarksTail =
    "\n\nA task holds at most 8 marks and none after its done mark, so the file is damaged. The next save writes "
    "the sheet without the skipped marks.";
}  // namespace

void takeStoredMarks(App& a) {
    SkippedMarks skipped = placeStoredMarks(a.todo.scores, a.todo.storedScoreCells);
    DayTally counted = tallyOf(a.todo.scores, a.tally.abandonedCount);
    counted.dayUsed |= a.tally.dayUsed;  // a file may say the day was used without any mark
    a.tally = counted;
    copyTallyToMonth(a);
    if (skipped.total == 0) return;
    std::string lines;
    for (int j = 0; j < LineCount; ++j) {
        int lost = skipped.perLine[j];
        if (lost > 0)
            lines += "\nline " + std::to_string(j + 1) + ": " + std::to_string(lost) + (lost == 1 ? " mark" : " marks");
    }
    logEvent(a, "Marks skipped: " + std::to_string(skipped.total));
    plat::messageBox({SkippedMarksHead + a.sheetFilePath + "\n" + lines + SkippedMarksTail, ProductName,
                      plat::MbIconWarning, a.gfx.created});
}

