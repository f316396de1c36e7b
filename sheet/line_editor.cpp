// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheet/line_editor.h"

#include <cstring>

namespace {

constexpr int LastLine = LineCount - 1;
constexpr int TabBlanks = 4;

int& column(LineEdit& e) { return e.lines.caretColumn[e.line]; }
int& length(LineEdit& e) { return e.lines.lineLength[e.line]; }
char* text(LineEdit& e) { return e.lines.lineText[e.line]; }
int widthOf(const CharWidths* widths, LineEditView* view, unsigned char c) {
    return widths ? (*widths)[c] : view->width(c);
}
int widthAt(LineEdit& e, int col) { return widthOf(e.widths, e.view, static_cast<unsigned char>(text(e)[col])); }

// The current line while bytes go into it, kept apart from the records so
// that a long run of bytes (a paste's) stays quick; written back at the end.
struct Cursor {
    char* text;
    int column, length, x, y;
    const CharWidths* widths;
    LineEditView* view;
};

// The view that draws the edit: none for an edit of a copy.
LineEditView* shown(const LineEdit& e) { return e.widths ? nullptr : e.view; }

Cursor cursorOf(LineEdit& e) { return {text(e), column(e), length(e), e.caretX, e.caretY, e.widths, shown(e)}; }

void putBack(LineEdit& e, const Cursor& k) {
    column(e) = k.column;
    length(e) = k.length;
    e.caretX = k.x;
}

// An insertion past the character filter: the line's limits, then the byte
// and the caret. At the row's width the line ends at the caret. Shown: the
// view measures and draws; otherwise the table measures and nothing draws.
template <bool Shown>
void placeCharOn(Cursor& k, unsigned char c, bool widthLimited) {
    if (k.length == LineBytes) return;
    if (widthLimited && k.x >= TextLimitX) {
        k.text[k.column] = 0;
        k.length = k.column;
        return;
    }
    int x = k.x, w = Shown ? k.view->width(c) : (*k.widths)[c];
    k.text[k.column] = static_cast<char>(c);
    ++k.column;
    k.x += w;
    if (k.column > k.length) {
        k.length = k.column;
        if (k.length < LineBytes) k.text[k.length] = 0;
    }
    if (Shown) k.view->placed(x, k.y, c, w);
}

void placeChar(Cursor& k, unsigned char c, bool widthLimited) {
    if (k.widths) placeCharOn<false>(k, c, widthLimited);
    else placeCharOn<true>(k, c, widthLimited);
}

void insertCharAt(Cursor& k, unsigned char c) {
    if (c == '\t') {
        for (int i = 0; i < TabBlanks; ++i) placeChar(k, ' ', true);
        return;
    }
    if (c < 32) return;
    placeChar(k, c, true);
}

void lineEndMoved(const Cursor& k) {
    if (k.view) k.view->endMoved(k.x, k.y);
}

// Moves the rest of a line back in after an edit. Its bytes are the line's
// own, not typed ones, so they go back as they are: a loaded line may hold
// control bytes or a Tab, which typing would drop or widen. Only a tail that
// moves right is cut at the row's width; one that moves left keeps every
// byte, even of a line wider than the row (a wider font makes such lines).
void reinsert(Cursor& k, const char* tail, int n, bool widthLimited) {
    if (k.widths)
        for (int i = 0; i < n; ++i) placeCharOn<false>(k, static_cast<unsigned char>(tail[i]), widthLimited);
    else
        for (int i = 0; i < n; ++i) placeCharOn<true>(k, static_cast<unsigned char>(tail[i]), widthLimited);
}

// The bytes from a column to the line's end, copied out before the line
// changes under them.
int copyTail(const Cursor& k, int from, char (&tail)[LineBytes]) {
    int n = k.length - from;
    if (n <= 0) return 0;
    std::memcpy(tail, k.text + from, static_cast<std::size_t>(n));
    return n;
}

// Pulls the rest of the line left over the byte at column at, the caret
// standing at x0 before it; the line is one byte shorter after.
void closeGapAt(Cursor& k, int at, int x0, int oldLength, const char* tail, int n) {
    reinsert(k, tail, n, false);
    lineEndMoved(k);
    k.column = at;
    k.length = oldLength - 1;
    k.x = x0;
}

void goToRow(LineEdit& e, int row) {
    if (LineEditView* v = shown(e)) v->selectRow(row);
    e.line = row;
}

void moveToLineEnd(LineEdit& e, int next) {
    e.caretY += RowHeight * (next - e.line);
    goToRow(e, next);
    column(e) = 0;
    e.caretX = TextLeft;
    caretEnd(e);
}

}  // namespace

CharAction charAction(const LineEdit& e, unsigned char c, bool lineLocked) {
    if (c == '\r') return CharAction::LineBreak;
    if (lineLocked) return CharAction::Ignore;
    if ((c == '\b' && e.lines.caretColumn[e.line] == 0) || c == 27) return CharAction::Ignore;
    return CharAction::Edit;
}

void insertChar(LineEdit& e, unsigned char c) {
    Cursor k = cursorOf(e);
    insertCharAt(k, c);
    putBack(e, k);
}

void insertTab(LineEdit& e) { insertChar(e, '\t'); }

void backspace(LineEdit& e) {
    Cursor k = cursorOf(e);
    int oldLength = k.length;
    char tail[LineBytes];
    int n = copyTail(k, k.column, tail);
    int at = k.column - 1;
    int x0 = k.x - widthOf(k.widths, k.view, static_cast<unsigned char>(k.text[at]));
    k.column = at;
    k.x = x0;
    k.length = at;
    closeGapAt(k, at, x0, oldLength, tail, n);
    if (at + n < LineBytes) k.text[at + n] = 0;
    putBack(e, k);
}

void deleteAtCaret(LineEdit& e) {
    if (caretAtLineEnd(e)) return;
    Cursor k = cursorOf(e);
    int at = k.column, x0 = k.x, oldLength = k.length;
    char tail[LineBytes];
    int n = copyTail(k, at + 1, tail);
    k.text[oldLength - 1] = 0;
    k.length = at;
    closeGapAt(k, at, x0, oldLength, tail, n);
    putBack(e, k);
}

void typeChar(LineEdit& e, unsigned char c) {
    if (c == '\b') {
        backspace(e);
        return;
    }
    Cursor k = cursorOf(e);
    if (k.column >= k.length) {
        insertCharAt(k, c);
        putBack(e, k);
        return;
    }
    if (k.length == LineBytes || (c < 32 && c != '\t')) return;
    char tail[LineBytes];
    int n = copyTail(k, k.column, tail);
    insertCharAt(k, c);
    // The caret ends right after what was inserted, wherever the tail goes.
    int col = k.column, x = k.x;
    reinsert(k, tail, n, true);
    lineEndMoved(k);
    k.column = col;
    k.x = x;
    putBack(e, k);
}

bool lineBreak(LineEdit& e) {
    if (e.line == LastLine) return false;
    e.caretX = TextLeft;
    int next = e.line == HeadingRow - 1 ? HeadingRow + 1 : e.line + 1;
    e.caretY += RowHeight * (next - e.line);
    e.lines.caretColumn[next] = 0;
    goToRow(e, next);
    return true;
}

void caretLeft(LineEdit& e) {
    if (column(e) == 0) return;
    --column(e);
    e.caretX -= widthAt(e, column(e));
}

void caretRight(LineEdit& e) {
    if (column(e) >= length(e)) return;
    e.caretX += widthAt(e, column(e));
    ++column(e);
}

void caretHome(LineEdit& e) {
    column(e) = 0;
    e.caretX = TextLeft;
}

void caretEnd(LineEdit& e) {
    while (column(e) < length(e)) {
        e.caretX += widthAt(e, column(e));
        ++column(e);
    }
}

void caretUp(LineEdit& e, bool skipHeading) {
    if (e.line == 0) return;
    moveToLineEnd(e, skipHeading && e.line == HeadingRow + 1 ? HeadingRow - 1 : e.line - 1);
}

void caretDown(LineEdit& e, bool skipHeading) {
    if (e.line == LastLine) return;
    moveToLineEnd(e, skipHeading && e.line == HeadingRow - 1 ? HeadingRow + 1 : e.line + 1);
}

void caretToClick(LineEdit& e, int row, int x, ClickSide side) {
    goToRow(e, row);
    e.caretX = TextLeft;
    e.caretY = rowY(row);
    column(e) = 0;
    while (column(e) < length(e)) {
        int next = e.caretX + widthAt(e, column(e));
        if (side == ClickSide::Left ? next >= x : e.caretX >= x) break;
        e.caretX = next;
        ++column(e);
    }
}

bool caretAtLineEnd(const LineEdit& e) { return e.lines.caretColumn[e.line] >= e.lines.lineLength[e.line]; }

bool takesNoMoreChars(const LineEdit& e) {
    int len = e.lines.lineLength[e.line];
    return len == LineBytes || (e.lines.caretColumn[e.line] >= len && e.caretX >= TextLimitX);
}
