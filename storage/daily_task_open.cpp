// Open, Import Task Descriptions and New To-do List: commands that replace
// the To-do Sheet in memory.
#include <cstring>
#include <vector>

#include "app/app.h"
#include "cycle/scores.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "sheet/render.h"
#include "storage/daily_task.h"
#include "storage/task_file_format.h"
#include "support/event_log.h"

namespace {

bool chooseTaskFile(App& a, const char* title, std::string& path, std::string& name) {
    plat::OpenFileSpec spec;
    spec.title = title;
    spec.filters = {{"Daily Task files", "*.pom;*.pm1;*.pm2"}, {"All Files (*.*)", "*.*"}};
    spec.initialDir = a.workDir + "/dailytask";
    spec.defaultExt = "pom";
    if (!plat::chooseOpenFile(spec, path, name)) return false;
    if (name.empty()) name = fileNameOf(path);
    return true;
}

// The replay of stored marks draws on the To-do Sheet and the editor works
// on the shown page, so the sheet is rebuilt with page 0 in view.
void prepareTodoPage(App& a) {
    if (a.view.currentPage != PageTodo) showPage(a, PageTodo);
    drawLineMarker(a, 0);
}

void errorBox(const char* text) { plat::messageBox({text, "Error", plat::MbIconError}); }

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
    if (!plat::readFile(path, layoutFileBytes(layout), bytes)) {
        errorBox("Error opening Daily-Task file");
        return;
    }
    TaskFileImage img = decodeTaskFile(bytes, layout);
    prepareTodoPage(a);
    a.sheetModified = false;
    clearTodoSheet(a, true);
    std::memcpy(a.todo.lines.lineText, img.text, sizeof img.text);
    std::memcpy(a.todo.storedScoreCells, img.cells, sizeof img.cells);
    // Only the abandoned count is not a mark; the replay counts the rest.
    a.tally.abandonedCount = img.tally[2];
    a.sheetFilePath = path;
    a.sheetFileTitle = name;
    drawSheetLines(a, 1, 0);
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
    if (!plat::readFile(path, static_cast<std::size_t>(layoutRows(layout)) * LineBytes, bytes)) {
        errorBox("Error importing Daily-Task file");
        return;
    }
    TaskFileImage img = decodeTaskFile(bytes, layout);
    prepareTodoPage(a);
    clearTodoSheet(a, true);
    std::memcpy(a.todo.lines.lineText, img.text, sizeof img.text);
    drawSheetLines(a, 1, 1);
    a.sheetFilePath = path;
    a.sheetFileTitle.clear();
    drawHeadings(a);
    a.sheetModified = true;
}

void newTodoList(App& a) {
    if (!promptSaveChanges(a)) return;
    prepareTodoPage(a);
    clearTodoSheet(a, true);
    a.sheetFileTitle.clear();
    drawSheetLines(a, 1, 1);
    drawHeadings(a);
    refreshBadPomsIndicator(a, 1);
    invalidateAll(a);
}
