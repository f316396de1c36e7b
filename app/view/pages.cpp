// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/view/pages.h"

#include "app/state/app.h"
#include "app/view/render.h"
#include "app/view/sheet_page.h"
#include "app/view/stats_page.h"
#include "cycle/marks.h"
#include "platform/window.h"

bool isLineDone(const App& a, int line) {
    return lineDone(a.todo.scores, line);
}

bool currentLineLocked(const App& a) {
    return a.view.currentPage == PageTodo && isLineDone(a, a.view.currentLine);
}

namespace {

// Null for the statistics page, which keeps no caret, so showPage stores nothing when leaving it.
PageCaret* caretOf(App& a, int page) {
    if (page == PageTodo) return &a.todo.caret;
    if (page == PageInventory) return &a.inv.caret;
    return nullptr;
}

}  // namespace

void showPage(App& a, int page) {
    // Must run before currentPage changes, while the view's caret still belongs to the page being
    // left. Showing the same page again stores the caret and reads it straight back.
    if (PageCaret* left = caretOf(a, a.view.currentPage)) *left = {a.view.caretX, a.view.caretY, a.view.currentLine};
    preparePage(a, page);
    a.view.currentPage = page;
    if (page == PageStats) {
        // The view's edited, caret and currentLine keep the former page's values until a text page
        // is shown.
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
    // Adding 2 steps back without going negative: page 0 gives 2, whereas (0 - 1) % 3 is -1 in
    // C++.
    if (!a.update.versionCheckRunning) showPage(a, (a.view.currentPage + 2) % 3);
}
