// SPDX-License-Identifier: GPL-3.0-or-later
// The To-do Sheet and the Activity Inventory as the pictures show them: the
// lines' text, the marks in their cells, the done strikes, the bad-poms
// indicator, the headings and the line marker. Everything here draws what
// the records hold; it changes no record but the view's caret and the
// lines' lengths as they were measured while drawing.
#include "app/view/sheet_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/state/day_record.h"
#include "app/view/buttons.h"
#include "app/view/render.h"
#include "app/view/stats_page.h"
#include "cycle/marks.h"
#include "platform/window.h"

namespace {

// Recomputes each line's length and caret column from its text.
void measureLines(SheetLines& s) {
    for (int i = 0; i < LineCount; ++i) {
        s.caretColumn[i] += textLength(s.lineText[i]);
        if (s.caretColumn[i] > s.lineLength[i]) s.lineLength[i] = s.caretColumn[i];
    }
}

// Column of the mark's sprite in the mark picture; unknown bytes use the pencil.
int spriteColumn(unsigned char mark) {
    switch (mark) {
        case 'x':
        case 'X': return 28;
        case '\'': return 56;
        case 'v':
        case 'V': return 84;
        case '-': return 112;
        default: return 0;
    }
}

// Erases a rectangle of the To-do pictures from their clean skins.
void eraseTodo(App& a, int x, int y, int w, int h) { eraseOn(a, PageTodo, x, y, w, h); }

// The mask cuts a black hole into the paper, the sprite then fills it.
void drawMarkSprite(App& a, int line, int k, unsigned char mark) {
    if (!a.gfx.created) return;
    int x = cellX(k), y = cellY(line), sx = spriteColumn(mark);
    blitBoth(a, PageTodo, x, y, CellSize, CellSize, a.gfx.markPicture, sx, CellSize, plat::Rop::And);
    blitBoth(a, PageTodo, x, y, CellSize, CellSize, a.gfx.markPicture, sx, 0, plat::Rop::Or);
    invalidateRect(a, x, y, x + CellSize, y + CellSize);
}

}  // namespace

// A mark's picture in its cell; a done mark also strikes the text through.
void drawMarkOnSheet(App& a, int line, int k, unsigned char mark) {
    if (strikesText(mark)) drawDoneStrike(a, line);
    drawMarkSprite(a, line, k, mark);
}

void drawAllMarks(App& a) {
    for (int j = 0; j < LineCount; ++j)
        for (int k = 0; k < a.todo.scores.count[j] && k < CellCount; ++k) drawMarkOnSheet(a, j, k, a.todo.scores.cell[j][k]);
}

namespace {
// The indicator's box, erased before each redraw; its text starts at x 456.
constexpr int TallyLeft = 440, TallyTop = 4, TallyWidth = 120, TallyHeight = 25, TallyTextX = 456;
}  // namespace

plat::TextFit tallyTextFit() { return {"bad poms: 100%", TallyLeft + TallyWidth - 4 - TallyTextX}; }

void refreshBadPomsIndicator(App& a, bool invalidate) {
    if (!a.gfx.created) return;
    int p = badPomsPercent(a);
    // Erase even without invalidating, so a shorter text leaves no tail of the old one.
    eraseTodo(a, TallyLeft, TallyTop, TallyWidth, TallyHeight);
    blitBoth(a, PageTodo, 450, 4, 100, 5, a.gfx.badPomsBar, 100 - p, 0, plat::Rop::Copy);
    char text[32];
    int n = std::snprintf(text, sizeof text, "bad poms: %d%%", p);
    selectFontBoth(a, PageTodo, a.gfx.smallFont);
    plat::textOut(surf(a, PageTodo, FocusedPage), TallyTextX, 9, text, n);
    plat::textOut(surf(a, PageTodo, DimmedPage), TallyTextX, 9, text, n);
    selectFontBoth(a, PageTodo, a.gfx.sheetFont);
    if (invalidate && a.view.currentPage == PageTodo)
        invalidateRect(a, TallyLeft, TallyTop, TallyLeft + TallyWidth, TallyTop + TallyHeight);
}

void drawDoneStrike(App& a, int line) {
    if (a.view.currentPage != PageTodo || !a.gfx.created) return;
    int len = std::clamp<int>(a.todo.lines.lineLength[line], 0, LineBytes);
    int width = 0;
    for (int i = 0; i < len; ++i) width += widthOf(a, static_cast<unsigned char>(a.todo.lines.lineText[line][i]));
    int y = RowHeight * line + 70;
    selectPenBoth(a, PageTodo, a.gfx.pens[PenBlack1]);
    lineBoth(a, PageTodo, TextLeft, y, TextLeft + width, y);
    selectPenBoth(a, PageTodo, a.gfx.pens[PenGrey1]);
    invalidateRect(a, TextLeft, y, TextLeft + width, RowHeight * line + 101);
}

void redrawLineText(App& a, int line) {
    int y = rowY(line);
    restoreRect(a, TextLeft, y, TextAreaWidth, RowHeight);
    const char* text = a.todo.lines.lineText[line];
    int len = textLength(text), x = TextLeft;
    for (int i = 0; i < len; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        drawCharOn(a, a.view.currentPage, x, y, c);
        x += widthOf(a, c);
    }
    invalidateRect(a, TextLeft, y, TextLeft + TextAreaWidth, y + RowHeight);
    // The redraw leaves the caret at the end of the line; its column follows,
    // so that typing goes where the caret is drawn.
    if (line == a.view.currentLine && a.view.edited == &a.todo.lines) {
        a.view.caretX = x;
        a.view.caretY = y;
        a.todo.lines.caretColumn[line] = len;
    }
}

void drawSheetLines(App& a, bool restoreFirst) {
    if (restoreFirst) eraseOn(a, PageTodo, 60, 52, 610, 813);
    selectFontBoth(a, PageTodo, a.gfx.sheetFont);
    drawLinesText(a, PageTodo, a.todo.lines);
    measureLines(a.todo.lines);
    drawAllMarks(a);
    refreshBadPomsIndicator(a, restoreFirst);
    a.view.caretX = TextLeft;
    a.view.caretY = RowTop;
    a.todo.lines.caretColumn[0] = 0;
    if (restoreFirst) selectLine(a, 0);
    else a.view.currentLine = 0;
    plat::setCaretPos(TextLeft, RowTop);
}

void drawInventoryLines(App& a) {
    measureLines(a.inv.lines);
    if (a.gfx.pageReady[PageInventory]) {
        selectFontBoth(a, PageInventory, a.gfx.sheetFont);
        drawLinesText(a, PageInventory, a.inv.lines);
    }
    a.view.caretX = TextLeft;
    a.view.caretY = RowTop;
    a.inv.lines.caretColumn[0] = 0;
    a.view.currentLine = 0;
    plat::setCaretPos(TextLeft, RowTop);
}

void drawLineMarker(App& a, bool on) {
    if (a.view.currentPage != PageTodo || !a.view.editingEnabled) return;
    int y = 55 + RowHeight * a.view.currentLine;
    if (on) {
        blitBoth(a, PageTodo, 30, y, 28, 28, a.gfx.markPicture, 0, 28, plat::Rop::And);
        blitBoth(a, PageTodo, 30, y, 28, 28, a.gfx.markPicture, 0, 0, plat::Rop::Or);
    } else {
        restoreRect(a, 30, y, 28, 28);
    }
    invalidateRect(a, 30, y, 58, y + 28);
}

void drawHeadings(App& a) {
    eraseOn(a, PageTodo, FileTitleLeft, 5, FileTitleWidth, 31);
    selectFontBoth(a, PageTodo, a.gfx.smallFont);
    drawTextAt(a, a.sheetFileTitle.c_str(), FileTitleLeft, 5, PageTodo);
    selectFontBoth(a, PageTodo, a.gfx.boldFont);
    drawTextAt(a, TodoHeading, TextLeft, 4, PageTodo);
    // Line 12 holds the same heading, drawn there in the sheet font, which
    // may run wider than the bold one: its room goes first.
    restoreRectOn(a, PageTodo, 60, 432, plat::textWidth(a.gfx.sheetFont, UnplannedHeading), RowHeight);
    drawTextAt(a, UnplannedHeading, 60, 432, PageTodo);
    selectFontBoth(a, PageTodo, a.gfx.sheetFont);
    if (a.gfx.pageReady[PageInventory]) {
        selectFontBoth(a, PageInventory, a.gfx.boldFont);
        drawTextAt(a, InventoryHeading, TextLeft, 4, PageInventory);
        selectFontBoth(a, PageInventory, a.gfx.sheetFont);
    }
}

void drawFileTitle(App& a, const std::string& title) {
    if (title.empty()) return;
    eraseOn(a, PageTodo, FileTitleLeft, 5, FileTitleWidth, 31);
    if (a.view.currentPage == PageTodo) invalidateRect(a, FileTitleLeft, 5, FileTitleLeft + FileTitleWidth, 36);
    selectFontBoth(a, PageTodo, a.gfx.smallFont);
    drawTextAt(a, title.c_str(), FileTitleLeft, 5, PageTodo);
    selectFontBoth(a, PageTodo, a.gfx.sheetFont);
}

void applySkinAndFont(App& a, const std::string& skin) {
    loadTodoSkin(a, skin);
    makeFonts(a);
    if (a.gfx.pageReady[PageInventory]) selectFontBoth(a, PageInventory, a.gfx.sheetFont);
    for (int i = 0; i < LineCount; ++i) a.todo.lines.lineLength[i] = a.todo.lines.caretColumn[i] = 0;
    drawSheetLines(a, false);
    drawHeadings(a);
    refreshBadPomsIndicator(a, false);
    selectFontBoth(a, PageTodo, a.gfx.sheetFont);
    selectLine(a, 0);
    invalidateAll(a);
}

// The pictures have lost their pixels to a new scale (the window went to a
// screen of another pixel density): everything on them is drawn again, and
// the view, the caret and the lines' lengths stay as they were.
void remakePictures(App& a) {
    auto& g = a.gfx;
    if (!g.created) return;
    const SheetLines todo = a.todo.lines, inv = a.inv.lines;
    const auto view = a.view;
    const bool inventoryReady = g.pageReady[PageInventory], statsReady = g.pageReady[PageStats];
    for (int i = 0; i < 11; ++i) plat::loadPicture(g.buttonFace[i], WindowButtons[i].picture);
    for (bool& ready : g.pageReady) ready = false;
    loadSkinsAndFonts(a);
    if (g.digitStrip) {
        plat::loadPicture(g.digitStrip, 102);
        plat::loadPicture(g.timerFace, 102);
        plat::loadPicture(g.markPicture, 106);
        g.faceMinutes = -1;
    }
    for (int i = 0; i < LineCount; ++i) a.todo.lines.lineLength[i] = a.todo.lines.caretColumn[i] = 0;
    drawSheetLines(a, false);
    refreshBadPomsIndicator(a, false);
    drawHeadings(a);
    std::memcpy(a.todo.lines.lineLength, todo.lineLength, sizeof todo.lineLength);
    std::memcpy(a.todo.lines.caretColumn, todo.caretColumn, sizeof todo.caretColumn);
    if (inventoryReady) preparePage(a, PageInventory);
    a.inv.lines = inv;
    a.view = view;
    if (statsReady) preparePage(a, PageStats);
    if (a.view.currentPage == PageStats) drawStatisticsPage(a);
    else if (a.hasFocus) drawLineMarker(a, true);
    plat::setCaretPos(a.view.caretX, a.view.caretY);
    invalidateAll(a);
    plat::invalidateTimerWindow();
}

void selectLine(App& a, int row) {
    drawLineMarker(a, false);
    a.view.currentLine = row;
    drawLineMarker(a, true);
}


void placeCaret(App& a) { plat::setCaretPos(a.view.caretX, a.view.caretY); }
