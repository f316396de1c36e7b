// SPDX-License-Identifier: GPL-3.0-or-later
// Open, Import Task Descriptions and New To-do List: commands that replace
// the To-do Sheet in memory.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/files/daily_task.h"
#include "app/files/data_files.h"
#include "app/files/file_sync.h"
#include "app/state/app.h"
#include "app/state/day_record.h"
#include "app/state/event_log.h"
#include "app/view/pages.h"
#include "app/view/render.h"
#include "app/view/sheet_page.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "storage/task_file_format.h"

namespace {

bool chooseTaskFile(App& a, const char* title, std::string& path, std::string& name) {
    plat::OpenFileSpec spec;
    spec.title = title;
    // A version kept beside a day's file after a change elsewhere is listed
    // with the day's files, so it is found where the day's file is.
    spec.filters = {{"Daily Task files", "*.pom;*.pm1;*.pm2;*.pm2.conflict-*"}, {"All Files (*.*)", "*.*"}};
    spec.initialDir = a.workDir + plat::pathSeparator() + "dailytask";
    spec.defaultExt = "pom";
    if (!plat::chooseOpenFile(spec, path, name)) return false;
    if (name.empty()) name = fileNameOf(path);
    return true;
}

// The marks are drawn on the To-do Sheet and the editor works on the shown
// page, so the sheet is rebuilt with page 0 in view.
void prepareTodoPage(App& a) {
    if (a.view.currentPage != PageTodo) showPage(a, PageTodo);
    drawLineMarker(a, false);
}

// A chosen file that cannot be read (no rights, a folder, a pipe) leaves the
// sheet as it is; the message names the file and the reason.
bool readChosenFile(App& a, const std::string& path, std::size_t bytesWanted, std::vector<unsigned char>& bytes,
                    const char* errorText) {
    plat::ReadResult r = readDataFile(a, path, bytesWanted, bytes, errorText, plat::MbIconError);
    if (r == plat::ReadResult::Missing)
        plat::messageBox({std::string(errorText) + "\n\n" + fileAndReason(path, plat::lastError()), "Error",
                          plat::MbIconError});
    return r == plat::ReadResult::Read;
}

const char* layoutWord(TaskLayout l) {
    switch (l) {
        case TaskLayout::Rows10: return "10-row (\".pom\")";
        case TaskLayout::Rows15: return "15-row (\".pm1\")";
        case TaskLayout::Rows25: break;
    }
    return "25-row (\".pm2\")";
}

// Reads a chosen sheet and picks its layout. A file whose name says one
// layout and whose size is exactly another's is not taken: read either way
// it would come in as garbage, and a save would write that garbage back.
bool readSheetFile(App& a, const std::string& path, const char* errorText, TaskLayout& layout,
                   std::vector<unsigned char>& bytes) {
    // One byte more than the largest layout, so a longer file is no exact size.
    if (!readChosenFile(a, path, DailyTaskFileBytes + 1, bytes, errorText)) return false;
    LayoutChoice c = chooseLayout(path, bytes.size());
    if (c.disagree) {
        logEvent(a, "Name and size disagree: " + path);
        plat::messageBox({std::string("The name of this file says it is a ") + layoutWord(c.named) +
                              " sheet, but its size (" + std::to_string(bytes.size()) + " bytes) is that of a " +
                              layoutWord(c.bySize) + " sheet:\n\n" + path +
                              "\n\nKlemmora did not read it; the To-do Sheet stays as it was and no file is changed.",
                          MainTitle, plat::MbIconWarning});
        return false;
    }
    layout = c.layout;
    return true;
}

// A Pomodoro's mark goes to the task it runs on, in the file that task is
// in: while one runs, the sheet is not replaced.
bool refusedWhilePomodoroRuns(App& a) {
    if (!(a.timer.running && a.timer.inPomodoro)) return false;
    const char* task = a.todo.lines.lineText[a.timer.timerLine];
    plat::messageBox({"A Pomodoro is running on the task\n\"" + std::string(task, textLength(task)) +
                          "\".\n\nStop the timer first (F6): its mark belongs on this To-do Sheet.\n\nOperation aborted.",
                      MainTitle, plat::MbIconWarning});
    return true;
}

bool continueImport(App& a) {
    if (!a.sheetModified) return true;
    if (!promptSaveChanges(a)) return false;
    return plat::messageBox({"Importing task descriptions\nwill erase the To-do Sheet\n\nContinue?", MainTitle,
                             plat::MbYesNo | plat::MbIconInformation, false}) == plat::IdYes;
}

}  // namespace

void openDailyTask(App& a) {
    if (refusedWhilePomodoroRuns(a)) return;
    // A sheet whose save just failed is not thrown away.
    if (!promptSaveChanges(a)) return;
    std::string path, name;
    if (!chooseTaskFile(a, "Open Daily-Task", path, name)) {
        logEvent(a, "Open File Cancel");
        return;
    }
    TaskLayout layout = TaskLayout::Rows25;
    std::vector<unsigned char> bytes;
    if (!readSheetFile(a, path, "Error opening Daily-Task file", layout, bytes)) return;
    if (layout == TaskLayout::Rows10) logEvent(a, "Opening old .pom file");
    TaskFileImage img = decodeTaskFile(bytes, layout);
    prepareTodoPage(a);
    const DayTally recordBefore = todaysRecord(a);
    a.sheetModified = false;
    clearTodoSheet(a, true);
    std::memcpy(a.todo.lines.lineText, img.text, sizeof img.text);
    std::memcpy(a.todo.storedScoreCells, img.cells, sizeof img.cells);
    // Only the abandoned count is not a mark; the marks give the rest.
    a.tally.abandonedCount = img.tally[2];
    a.sheetFilePath = path;
    a.sheetFileTitle = name;
    takeStoredMarks(a);
    drawSheetLines(a, true);
    settleTodaysRecord(a, recordBefore);
    drawHeadings(a);
    trackTodo(a, &bytes);
}

void importTaskDescriptions(App& a) {
    if (refusedWhilePomodoroRuns(a) || !continueImport(a)) return;
    std::string path, name;
    if (!chooseTaskFile(a, "Import Task Descriptions", path, name)) {
        logEvent(a, "Import Task desc Cancel");
        return;
    }
    TaskLayout layout = TaskLayout::Rows25;
    std::vector<unsigned char> bytes;
    if (!readSheetFile(a, path, "Error importing Daily-Task file", layout, bytes)) return;
    if (layout == TaskLayout::Rows10) logEvent(a, "Importing old .pom file");
    // Only the text rows come over.
    bytes.resize(std::min(bytes.size(), static_cast<std::size_t>(layoutRows(layout)) * LineBytes));
    TaskFileImage img = decodeTaskFile(bytes, layout);
    prepareTodoPage(a);
    const DayTally recordBefore = todaysRecord(a);
    clearTodoSheet(a, true);
    std::memcpy(a.todo.lines.lineText, img.text, sizeof img.text);
    // The imported sheet is today's: what the replaced sheet counted today
    // stays in today's record.
    a.sheetFileTitle.clear();
    drawSheetLines(a, true);
    settleTodaysRecord(a, recordBefore);
    a.sheetFilePath = path;
    drawHeadings(a);
    a.sheetModified = true;
    trackTodo(a);
}

void newTodoList(App& a) {
    if (refusedWhilePomodoroRuns(a) || !promptSaveChanges(a)) return;
    prepareTodoPage(a);
    const DayTally recordBefore = todaysRecord(a);
    clearTodoSheet(a, true);
    a.sheetFileTitle.clear();
    drawSheetLines(a, true);
    // Pomodoros done on the replaced sheet stay done in today's record.
    settleTodaysRecord(a, recordBefore);
    drawHeadings(a);
    refreshBadPomsIndicator(a, true);
    invalidateAll(a);
    trackTodo(a);
}
