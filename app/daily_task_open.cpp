// Open, Import Task Descriptions and New To-do List: commands that replace
// the To-do Sheet in memory.
#include <cstring>
#include <vector>

#include "app/app.h"
#include "app/daily_task.h"
#include "app/data_files.h"
#include "app/event_log.h"
#include "app/render.h"
#include "app/scores.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "storage/task_file_format.h"

namespace {

bool chooseTaskFile(App& a, const char* title, std::string& path, std::string& name) {
    plat::OpenFileSpec spec;
    spec.title = title;
    spec.filters = {{"Daily Task files", "*.pom;*.pm1;*.pm2"}, {"All Files (*.*)", "*.*"}};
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

bool continueImport(App& a) {
    if (!a.sheetModified) return true;
    if (!promptSaveChanges(a)) return false;
    return plat::messageBox({"Importing task descriptions\nwill erase the To-do Sheet\n\nContinue?", MainTitle,
                             plat::MbYesNo | plat::MbIconInformation, false}) == plat::IdYes;
}

}  // namespace

void openDailyTask(App& a) {
    // A sheet whose save just failed is not thrown away.
    if (!promptSaveChanges(a)) return;
    std::string path, name;
    if (!chooseTaskFile(a, "Open Daily-Task", path, name)) {
        logEvent(a, "Open File Cancel");
        return;
    }
    TaskLayout layout = layoutOfFile(path);
    if (layout == TaskLayout::Rows10) logEvent(a, "Opening old .pom file");
    std::vector<unsigned char> bytes;
    if (!readChosenFile(a, path, layoutFileBytes(layout), bytes, "Error opening Daily-Task file")) return;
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
}

void importTaskDescriptions(App& a) {
    if (!continueImport(a)) return;
    std::string path, name;
    if (!chooseTaskFile(a, "Import Task Descriptions", path, name)) {
        logEvent(a, "Import Task desc Cancel");
        return;
    }
    TaskLayout layout = layoutOfFile(path);
    if (layout == TaskLayout::Rows10) logEvent(a, "Importing old .pom file");
    std::vector<unsigned char> bytes;
    if (!readChosenFile(a, path, static_cast<std::size_t>(layoutRows(layout)) * LineBytes, bytes,
                        "Error importing Daily-Task file"))
        return;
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
}

void newTodoList(App& a) {
    if (!promptSaveChanges(a)) return;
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
}
