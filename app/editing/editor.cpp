// SPDX-License-Identifier: GPL-3.0-or-later
// Each line is a field of its own: up to 60 characters from x = 60, added
// only while the caret is left of x = 425. Every change is drawn at once,
// one character cell at a time, so an edit repaints only what it touches.
#include "app/editing/editor.h"

#include <cstring>
#include <string>

#include "app/state/app.h"
#include "app/state/ids.h"
#include "app/view/pages.h"
#include "app/view/render.h"
#include "app/view/sheet_page.h"
#include "platform/types.h"
#include "platform/window.h"

namespace {

SheetLines& lines(App& a) { return *a.view.edited; }
int& column(App& a) { return lines(a).caretColumn[a.view.currentLine]; }
int& length(App& a) { return lines(a).lineLength[a.view.currentLine]; }
char* text(App& a) { return lines(a).lineText[a.view.currentLine]; }

// The characters from a column to the end of the current line.
std::string tailFrom(App& a, int from) {
    int len = length(a);
    return from < len ? std::string(text(a) + from, text(a) + len) : std::string();
}

// An insertion past the character filter: the line's limits, then the
// glyph, the byte and the caret.
void placeChar(App& a, unsigned char c, bool widthLimited) {
    if (length(a) == LineBytes) return;
    if (widthLimited && a.view.caretX >= TextLimitX) {
        text(a)[column(a)] = 0;
        length(a) = column(a);
        return;
    }
    int w = widthOf(a, c);
    restoreRect(a, a.view.caretX, a.view.caretY, w, RowHeight);
    drawCharOn(a, a.view.currentPage, a.view.caretX, a.view.caretY, c);
    text(a)[column(a)] = static_cast<char>(c);
    ++column(a);
    a.view.caretX += w;
    if (column(a) > length(a)) {
        length(a) = column(a);
        if (length(a) < LineBytes) text(a)[length(a)] = 0;
    }
    placeCaret(a);
}

// Moves the rest of a line back in after an edit. Its bytes are the line's
// own, not typed ones, so they go back as they are: a loaded line may hold
// control bytes or a Tab, which typing would drop or widen. Only a tail that
// moves right is cut at the row's width; one that moves left keeps every
// byte, even of a line wider than the row (a wider font makes such lines).
void reinsert(App& a, const std::string& tail, bool widthLimited) {
    for (char c : tail) placeChar(a, static_cast<unsigned char>(c), widthLimited);
}

// Erases the 30 x 31 cell where the shifted line now ends, which removes the
// last glyph the shift uncovered.
void eraseLineEnd(App& a) { restoreRect(a, a.view.caretX, a.view.caretY, 30, RowHeight); }

void backspaceCore(App& a) {
    int oldLength = length(a);
    std::string tail = tailFrom(a, column(a));
    int k = column(a) - 1;
    int x0 = a.view.caretX - widthOf(a, static_cast<unsigned char>(text(a)[k]));
    column(a) = k;
    a.view.caretX = x0;
    length(a) = k;
    reinsert(a, tail, false);
    int reached = k + static_cast<int>(tail.size());
    if (reached < LineBytes) text(a)[reached] = 0;
    eraseLineEnd(a);
    column(a) = k;
    length(a) = oldLength - 1;
    a.view.caretX = x0;
    placeCaret(a);
}

void insertTyped(App& a, unsigned char c) {
    if (column(a) >= length(a)) {
        insertCharAtCaret(a, c);
        return;
    }
    if (length(a) == LineBytes || (c < 32 && c != '\t')) return;
    std::string tail = tailFrom(a, column(a));
    insertCharAtCaret(a, c);
    // The caret ends right after what was inserted, wherever the tail goes.
    int col = column(a), x = a.view.caretX;
    reinsert(a, tail, true);
    eraseLineEnd(a);
    column(a) = col;
    a.view.caretX = x;
    placeCaret(a);
}

void enterKey(App& a) {
    int line = a.view.currentLine;
    if (line == LineCount - 1) return;
    a.view.caretX = TextLeft;
    int next = line == HeadingRow - 1 ? HeadingRow + 1 : line + 1;
    a.view.caretY += RowHeight * (next - line);
    lines(a).caretColumn[next] = 0;
    selectLine(a, next);
    placeCaret(a);
}

void toEndOfLine(App& a) {
    while (column(a) < length(a)) {
        a.view.caretX += widthOf(a, static_cast<unsigned char>(text(a)[column(a)]));
        ++column(a);
    }
}

void moveToLine(App& a, int next) {
    a.view.caretY += RowHeight * (next - a.view.currentLine);
    selectLine(a, next);
    column(a) = 0;
    a.view.caretX = TextLeft;
    toEndOfLine(a);
}

void deleteKey(App& a) {
    if (currentLineLocked(a) || column(a) >= length(a)) return;
    plat::hideCaret();
    // An edit made with Delete alone must be offered for saving too.
    a.sheetModified = true;
    int k = column(a), x0 = a.view.caretX, oldLength = length(a);
    std::string tail = tailFrom(a, k + 1);
    text(a)[oldLength - 1] = 0;
    length(a) = k;
    reinsert(a, tail, false);
    eraseLineEnd(a);
    column(a) = k;
    length(a) = oldLength - 1;
    a.view.caretX = x0;
    placeCaret(a);
    plat::showCaret();
}

int rowAt(int y) { return (y - RowTop) / RowHeight; }

}  // namespace

void insertCharAtCaret(App& a, unsigned char c) {
    if (!a.view.editingEnabled) return;
    if (c == '\t') {
        insertTabBlanks(a);
        return;
    }
    if (c < 32) return;
    placeChar(a, c, true);
}

void insertTabBlanks(App& a) {
    for (int i = 0; i < 4; ++i) insertCharAtCaret(a, ' ');
}

void deleteBeforeCaretQuiet(App& a) {
    if (!a.view.editingEnabled || column(a) == 0) return;
    plat::hideCaret();
    backspaceCore(a);
    plat::showCaret();
}

bool onCharMessage(App& a, unsigned char c) {
    if (!a.view.editingEnabled) return false;
    if (c == '\r') {
        enterKey(a);
        return false;
    }
    if (currentLineLocked(a)) return false;
    if ((c == '\b' && column(a) == 0) || c == 27) return false;
    if (a.ctrlHeld) return true;
    plat::hideCaret();
    a.sheetModified = true;
    if (c == '\b') backspaceCore(a);
    else insertTyped(a, c);
    plat::showCaret();
    return false;
}

bool onEditKey(App& a, int vk) {
    if (vk == plat::VkDelete) {
        if (a.view.editingEnabled) deleteKey(a);
        return true;
    }
    if (vk != plat::VkLeft && vk != plat::VkRight && vk != plat::VkHome && vk != plat::VkEnd &&
        vk != plat::VkUp && vk != plat::VkDown)
        return false;
    if (!a.view.editingEnabled) return true;
    plat::hideCaret();
    int line = a.view.currentLine;
    bool skipHeading = a.view.currentPage == PageTodo;
    switch (vk) {
        case plat::VkLeft:
            if (column(a) > 0) {
                --column(a);
                a.view.caretX -= widthOf(a, static_cast<unsigned char>(text(a)[column(a)]));
            }
            break;
        case plat::VkRight:
            if (column(a) < length(a)) {
                a.view.caretX += widthOf(a, static_cast<unsigned char>(text(a)[column(a)]));
                ++column(a);
            }
            break;
        case plat::VkHome:
            column(a) = 0;
            a.view.caretX = TextLeft;
            break;
        case plat::VkEnd: toEndOfLine(a); break;
        case plat::VkUp:
            if (line > 0) moveToLine(a, skipHeading && line == HeadingRow + 1 ? HeadingRow - 1 : line - 1);
            break;
        case plat::VkDown:
            if (line < LineCount - 1) moveToLine(a, skipHeading && line == HeadingRow - 1 ? HeadingRow + 1 : line + 1);
            break;
    }
    plat::showCaret();
    return true;
}

void placeCaretByLeftClick(App& a, int x, int y) {
    if (!a.view.editingEnabled || y <= RowTop) return;
    int r = rowAt(y);
    if (r > LineCount - 1 || (a.view.currentPage == PageTodo && r == HeadingRow)) return;
    selectLine(a, r);
    a.view.caretX = TextLeft;
    a.view.caretY = rowY(r);
    plat::hideCaret();
    column(a) = 0;
    while (column(a) < length(a)) {
        int next = a.view.caretX + widthOf(a, static_cast<unsigned char>(text(a)[column(a)]));
        if (next >= x) break;
        a.view.caretX = next;
        ++column(a);
    }
    plat::showCaret();
    placeCaret(a);
}

bool placeCaretByRightClick(App& a, int x, int y) {
    if (y <= RowTop) return false;
    int r = rowAt(y);
    if (r > LineCount - 1) return false;
    if (!a.view.editingEnabled || r == HeadingRow) return true;
    selectLine(a, r);
    column(a) = 0;
    a.view.caretX = TextLeft;
    a.view.caretY = rowY(r);
    plat::hideCaret();
    while (column(a) < length(a) && a.view.caretX < x) {
        a.view.caretX += widthOf(a, static_cast<unsigned char>(text(a)[column(a)]));
        ++column(a);
    }
    return true;
}

void clearTaskText(App& a) {
    // With the statistics page shown no text page is being edited.
    if (!a.view.editingEnabled || !a.view.edited) return;
    SheetLines& s = *a.view.edited;
    int line = a.view.currentLine;
    a.sheetModified = true;
    std::memset(s.lineText[line], 0, LineBytes);
    s.lineLength[line] = 0;
    s.caretColumn[line] = 0;
    a.view.caretX = TextLeft;
    restoreRect(a, TextLeft, rowY(line), TextAreaWidth, RowHeight);
    plat::setCaretPos(TextLeft, a.view.caretY);
}
