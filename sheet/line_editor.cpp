// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheet/line_editor.h"

#include <cstring>

namespace {

constexpr int LastLine = LineCount - 1;
constexpr int TabBlanks = 4;

int& column(LineEdit& e) { return e.lines.caretColumn[e.line]; }
int& length(LineEdit& e) { return e.lines.lineLength[e.line]; }
char* text(LineEdit& e) { return e.lines.lineText[e.line]; }
int widthAt(LineEdit& e, int col) { return e.host.width(static_cast<unsigned char>(text(e)[col])); }

// An insertion past the character filter: the line's limits, then the byte
// and the caret. At the row's width the line ends at the caret.
void placeChar(LineEdit& e, unsigned char c, bool widthLimited) {
    if (length(e) == LineBytes) return;
    if (widthLimited && e.caretX >= TextLimitX) {
        text(e)[column(e)] = 0;
        length(e) = column(e);
        return;
    }
    int x = e.caretX, w = e.host.width(c);
    text(e)[column(e)] = static_cast<char>(c);
    ++column(e);
    e.caretX += w;
    if (column(e) > length(e)) {
        length(e) = column(e);
        if (length(e) < LineBytes) text(e)[length(e)] = 0;
    }
    e.host.placed(x, e.caretY, c, w);
}

// Moves the rest of a line back in after an edit. Its bytes are the line's
// own, not typed ones, so they go back as they are: a loaded line may hold
// control bytes or a Tab, which typing would drop or widen. Only a tail that
// moves right is cut at the row's width; one that moves left keeps every
// byte, even of a line wider than the row (a wider font makes such lines).
void reinsert(LineEdit& e, const char* tail, int n, bool widthLimited) {
    for (int i = 0; i < n; ++i) placeChar(e, static_cast<unsigned char>(tail[i]), widthLimited);
}

// The bytes from a column to the line's end, copied out before the line
// changes under them.
int copyTail(LineEdit& e, int from, char (&tail)[LineBytes]) {
    int n = length(e) - from;
    if (n <= 0) return 0;
    std::memcpy(tail, text(e) + from, static_cast<std::size_t>(n));
    return n;
}

// Pulls the rest of the line left over the byte at column k, the caret
// standing at x0 before it; the line is one byte shorter after.
void closeGapAt(LineEdit& e, int k, int x0, int oldLength, const char* tail, int n) {
    reinsert(e, tail, n, false);
    e.host.endMoved(e.caretX, e.caretY);
    column(e) = k;
    length(e) = oldLength - 1;
    e.caretX = x0;
}

void goToRow(LineEdit& e, int row) {
    e.host.selectRow(row);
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

void LineEditHost::placed(int, int, unsigned char, int) {}
void LineEditHost::endMoved(int, int) {}
void LineEditHost::selectRow(int) {}

CharAction charAction(const LineEdit& e, unsigned char c, bool lineLocked) {
    if (c == '\r') return CharAction::LineBreak;
    if (lineLocked) return CharAction::Ignore;
    if ((c == '\b' && e.lines.caretColumn[e.line] == 0) || c == 27) return CharAction::Ignore;
    return CharAction::Edit;
}

void insertChar(LineEdit& e, unsigned char c) {
    if (c == '\t') {
        insertTab(e);
        return;
    }
    if (c < 32) return;
    placeChar(e, c, true);
}

void insertTab(LineEdit& e) {
    for (int i = 0; i < TabBlanks; ++i) placeChar(e, ' ', true);
}

void backspace(LineEdit& e) {
    int oldLength = length(e);
    char tail[LineBytes];
    int n = copyTail(e, column(e), tail);
    int k = column(e) - 1;
    int x0 = e.caretX - widthAt(e, k);
    column(e) = k;
    e.caretX = x0;
    length(e) = k;
    closeGapAt(e, k, x0, oldLength, tail, n);
    if (k + n < LineBytes) text(e)[k + n] = 0;
}

void deleteAtCaret(LineEdit& e) {
    if (caretAtLineEnd(e)) return;
    int k = column(e), x0 = e.caretX, oldLength = length(e);
    char tail[LineBytes];
    int n = copyTail(e, k + 1, tail);
    text(e)[oldLength - 1] = 0;
    length(e) = k;
    closeGapAt(e, k, x0, oldLength, tail, n);
}

void typeChar(LineEdit& e, unsigned char c) {
    if (c == '\b') {
        backspace(e);
        return;
    }
    if (column(e) >= length(e)) {
        insertChar(e, c);
        return;
    }
    if (length(e) == LineBytes || (c < 32 && c != '\t')) return;
    char tail[LineBytes];
    int n = copyTail(e, column(e), tail);
    insertChar(e, c);
    // The caret ends right after what was inserted, wherever the tail goes.
    int col = column(e), x = e.caretX;
    reinsert(e, tail, n, true);
    e.host.endMoved(e.caretX, e.caretY);
    column(e) = col;
    e.caretX = x;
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
