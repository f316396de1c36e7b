// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of editing a page's lines: typing, deleting, line breaks and the
// caret's moves, on the sheet's records alone. Each line is a field of its
// own: up to 60 characters from x = 60, added only while the caret is left of
// x = 425. The model measures and draws nothing itself: the shown page gives
// the font's widths and draws each change as it is made; a paste plays its
// typing on a copy of the lines with a table of widths, drawing nothing.
#pragma once
#include <array>

#include "sheet/sheet_model.h"

// The shown page as the editor sees it: it measures the bytes in its font
// as they are needed and draws each change as it is made.
class LineEditView {
public:
    // The advance width of a byte in the page's font.
    virtual int width(unsigned char c) = 0;
    // Byte c now stands at (x, y), w wide, and the caret after it.
    virtual void placed(int x, int y, unsigned char c, int w) = 0;
    // The line, shifted by an edit, ends at (x, y) now: what stood beyond
    // that point is no longer part of it.
    virtual void endMoved(int x, int y) = 0;
    // The caret goes to another row; the model records the row itself.
    virtual void selectRow(int row) = 0;
    virtual ~LineEditView() = default;
};

using CharWidths = std::array<int, 256>;

// The edited page's lines with the caret on them: the current line, the
// caret's place in pixels and, in lines.caretColumn, its column per line.
// An edit of a copy has a table of the font's widths and draws nothing (a
// view given beside the table is not asked); an edit of the shown page has
// no table and a view.
struct LineEdit {
    SheetLines& lines;
    int& line;
    int& caretX;
    int& caretY;
    const CharWidths* widths = nullptr;
    LineEditView* view = nullptr;
};

// What a character message does on the current line. A done line takes
// nothing but a line break; a Backspace at the line's start and Esc do nothing.
enum class CharAction { Ignore, LineBreak, Edit };
CharAction charAction(const LineEdit& e, unsigned char c, bool lineLocked);

// A Backspace (byte 8) or a typed byte at the caret, for a CharAction::Edit:
// a typed byte inside the line pushes the rest of it right, cut at the row's
// width; a Backspace pulls the rest left.
void typeChar(LineEdit& e, unsigned char c);
// A byte added at the caret without moving what follows it: a Tab is four
// blanks, other control bytes are dropped.
void insertChar(LineEdit& e, unsigned char c);
void insertTab(LineEdit& e);
// Removes the byte before the caret; needs a caret past the line's start.
void backspace(LineEdit& e);
// Removes the byte under the caret; nothing at the line's end.
void deleteAtCaret(LineEdit& e);
// Enter: the next line's start, past the To-do Sheet's heading row; nothing
// on the last line. Returns whether the caret moved.
bool lineBreak(LineEdit& e);

// The caret's keys. Up and down go to the end of the row above or below;
// skipHeading passes over the To-do Sheet's heading row.
void caretLeft(LineEdit& e);
void caretRight(LineEdit& e);
void caretHome(LineEdit& e);
void caretEnd(LineEdit& e);
void caretUp(LineEdit& e, bool skipHeading);
void caretDown(LineEdit& e, bool skipHeading);

// A click at x on a row puts the caret there: a left click before the first
// character that reaches x, a right click after every character that starts
// left of x.
enum class ClickSide { Left, Right };
void caretToClick(LineEdit& e, int row, int x, ClickSide side);

// The row a click at y falls on (rows below the last one count on).
inline int rowAtY(int y) { return (y - RowTop) / RowHeight; }

bool caretAtLineEnd(const LineEdit& e);
// The current line takes no more characters: it is full, or the caret
// stands at its end at or past the row's width.
bool takesNoMoreChars(const LineEdit& e);
