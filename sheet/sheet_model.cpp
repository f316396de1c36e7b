#include "sheet/sheet_model.h"

#include <cstring>

#include "app/app.h"
#include "platform/window.h"
#include "sheet/editor.h"
#include "sheet/render.h"
#include "stats/stats_page.h"

int textLength(const char* line) {
    const void* zero = std::memchr(line, 0, LineBytes);
    return zero ? static_cast<int>(static_cast<const char*>(zero) - line) : LineBytes;
}

bool isLineDone(const App& a, int line) {
    if (line < 0 || line >= LineCount) return false;
    int n = a.todo.scores.count[line];
    return n >= 1 && n <= CellCount && a.todo.scores.cell[line][n - 1] == 'v';
}

bool currentLineLocked(const App& a) {
    return a.view.currentPage == PageTodo && isLineDone(a, a.view.currentLine);
}

void clearLines(SheetLines& s) { s = SheetLines{}; }

namespace {

PageCaret* caretOf(App& a, int page) {
    if (page == PageTodo) return &a.todo.caret;
    if (page == PageInventory) return &a.inv.caret;
    return nullptr;
}

}  // namespace

void showPage(App& a, int page) {
    if (PageCaret* left = caretOf(a, a.view.currentPage)) *left = {a.view.caretX, a.view.caretY, a.view.currentLine};
    preparePage(a, page);
    a.view.currentPage = page;
    if (page == PageStats) {
        a.view.editingEnabled = false;
        invalidateAll(a);
        plat::hideCaret();
        drawStatisticsPage(a);
        return;
    }
    PageCaret* shown = caretOf(a, page);
    a.view.editingEnabled = true;
    a.view.edited = page == PageTodo ? &a.todo.lines : &a.inv.lines;
    a.view.caretX = shown->x;
    a.view.caretY = shown->y;
    a.view.currentLine = shown->line;
    selectLine(a, a.view.currentLine);
    invalidateAll(a);
    plat::showCaret();
    plat::setCaretPos(a.view.caretX, a.view.caretY);
}

void nextPage(App& a) {
    if (!a.update.versionCheckRunning) showPage(a, (a.view.currentPage + 1) % 3);
}

void previousPage(App& a) {
    if (!a.update.versionCheckRunning) showPage(a, (a.view.currentPage + 2) % 3);
}
