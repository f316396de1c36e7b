// SPDX-License-Identifier: GPL-3.0-or-later
// The line editor's rules on the sheet's records alone, with widths given
// by a table: what each edit leaves in the line, where the caret ends, and
// what it reports for drawing.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sheet/line_editor.h"

namespace {

// Every byte is `w` wide, except the ones set otherwise.
CharWidths widths(int w) {
    CharWidths t{};
    t.fill(w);
    return t;
}

// A shown page that records what the editor reports, in order.
class Recorder final : public LineEditView {
public:
    explicit Recorder(const CharWidths& table) : table_(table) {}
    int width(unsigned char c) override { return table_[c]; }
    // Gives entries such as "put X 70,120 w10": the character, its left edge and row position, and
    // its width.
    void placed(int x, int y, unsigned char c, int w) override {
        events.push_back("put " + std::string(1, char(c)) + " " + std::to_string(x) + "," + std::to_string(y) + " w" +
                         std::to_string(w));
    }
    void endMoved(int x, int y) override { events.push_back("end " + std::to_string(x) + "," + std::to_string(y)); }
    void selectRow(int row) override { events.push_back("row " + std::to_string(row)); }
    std::vector<std::string> events;

private:
    // A reference, so widths a test changes after building the page still count. The table must
    // outlive the recorder.
    const CharWidths& table_;
};

// How the editor learns the widths: from the shown page, or from a table
// with no page to draw on (as a paste plays its typing).
enum class Measure { ByView, ByTable };

// A page with the caret on `line` at `column` of the given text.
struct Page {
    SheetLines lines;
    int line = 0;
    int caretX = TextLeft;
    int caretY = RowTop;
    // Declared before host and edit, which both refer to it, since members are built in the order
    // of their declaration.
    CharWidths table;
    Recorder host{table};
    // Works on this page's own fields, so a test reads the result of an edit straight from line,
    // caretX and caretY. A copied Page would still edit the fields of the one it was copied from.
    LineEdit edit;

    // Exactly one of the two pointers passed on is set: the table for ByTable, the recorder for
    // ByView. The recorder exists in both cases, but the editor knows it only in the second.
    explicit Page(int w = 10, Measure m = Measure::ByView)
        : table(widths(w)), edit{lines,
                                 line,
                                 caretX,
                                 caretY,
                                 m == Measure::ByTable ? &table : nullptr,
                                 m == Measure::ByView ? &host : nullptr} {}
    // Fills one row and moves the caret there, so after several calls the caret is on the row set
    // last. The row is zeroed first, which leaves a zero byte after any text shorter than the
    // slot. The caret's x is the sum of the widths before it: column 2 at 10 pixels gives 60 + 20
    // = 80. The text must not be longer than LineBytes.
    void set(int row, const std::string& text, int column) {
        std::memset(lines.lineText[row], 0, LineBytes);
        std::memcpy(lines.lineText[row], text.data(), text.size());
        lines.lineLength[row] = static_cast<int>(text.size());
        lines.caretColumn[row] = column;
        line = row;
        caretY = rowY(row);
        caretX = TextLeft;
        for (int k = 0; k < column; ++k) caretX += table[static_cast<unsigned char>(text[k])];
    }
    // Cut by the recorded length and not at the first zero byte, so an edit that leaves a wrong
    // length fails the comparison even when the bytes are right.
    std::string text(int row) const { return std::string(lines.lineText[row], lines.lineLength[row]); }
    // The column of whichever line the caret is on now, so after a move it is that of the new
    // line.
    int column() const { return lines.caretColumn[line]; }
};

std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// The edit runs on `before` with the caret at `column`. The caret's x is given in page pixels and
// not counted from the text's start, so column 0 is 60.
struct EditCase {
    const char* name;
    int width;
    std::string before;
    int column;
    std::function<void(LineEdit&)> edit;
    std::string after;
    int columnAfter;
    int caretXAfter;
};

TEST(LineEditor, EditsOfOneLine) {
    // Returns a function with its own copy of the string, because the cases run long after the
    // call that made them.
    auto type = [](const std::string& s) {
        return [s](LineEdit& e) {
            for (char c : s) typeChar(e, static_cast<unsigned char>(c));
        };
    };
    // At 10 pixels a character the row takes 37: the 37th starts at 420,
    // left of 425, the 38th would start at 430.
    const std::string row37 = "abcdefghijklmnopqrstuvwxyz0123456789A";
    // Two limits meet here. At 73 pixels, five characters end at 60 + 5 × 73 = 425, and a sixth is
    // refused because its start is no longer left of 425. At 5 pixels, 60 characters end at 360,
    // far from that edge, so there the line's length is what stops the typing. Backspace and
    // Delete apply neither limit: the loaded line of 42 bytes keeps 41, though at 10 pixels these
    // reach x = 470. insertChar replaces a byte, whereas typeChar pushes the rest along.
    const std::vector<EditCase> cases = {
        {"typing at the end", 10, "", 0, type("abc"), "abc", 3, 90},
        {"typing inside pushes the rest right", 10, "abcd", 1, type("X"), "aXbcd", 2, 80},
        {"typing stops at the row's width", 10, "", 0, type(repeat('a', 40)), repeat('a', 37), 37, 430},
        {"the row ends where a character reaches x = 425", 73, "", 0, type("abcdef"), "abcde", 5, 425},
        {"a pushed tail is cut at the row's width", 10, row37, 0, type("X"), "X" + row37.substr(0, 36), 1, 70},
        {"a full line takes nothing at its end", 5, repeat('a', 60), 60, type("b"), repeat('a', 60), 60, 360},
        {"a full line takes nothing inside", 5, repeat('a', 60), 3, type("b"), repeat('a', 60), 3, 75},
        {"a Tab is four blanks", 10, "ab", 2, type("\t"), "ab    ", 6, 120},
        {"a Tab inside pushes the rest by four", 10, "ab", 1, type("\t"), "a    b", 5, 110},
        {"a Tab near a full line gives what fits", 5, repeat('a', 58), 58, type("\t"), repeat('a', 58) + "  ", 60, 360},
        {"control bytes are not typed", 10, "ab", 1, type("\x01\x1f"), "ab", 1, 70},
        {"nor at the line's end", 10, "ab", 2, type("\x01\x1b\r"), "ab", 2, 80},
        {"insertChar writes over the byte at the caret", 10, "abcd", 1, [](LineEdit& e) { insertChar(e, 'X'); }, "aXcd",
         2, 80},
        {"Backspace pulls the rest left", 10, "abcd", 2, type("\b"), "acd", 1, 70},
        {"Backspace at the end", 10, "abcd", 4, type("\b\b"), "ab", 2, 80},
        {"Backspace keeps a loaded line's Tab and width", 10, "x" + repeat('a', 20) + "\t" + repeat('b', 20), 1,
         type("\b"), repeat('a', 20) + "\t" + repeat('b', 20), 0, 60},
        {"Backspace on a full line", 5, repeat('a', 59) + "z", 1, type("\b"), repeat('a', 58) + "z", 0, 60},
        {"Delete pulls the rest over the caret", 10, "abcd", 1, [](LineEdit& e) { deleteAtCaret(e); }, "acd", 1, 70},
        {"Delete the last character", 10, "abcd", 3, [](LineEdit& e) { deleteAtCaret(e); }, "abc", 3, 90},
        {"Delete at the end does nothing", 10, "abcd", 4, [](LineEdit& e) { deleteAtCaret(e); }, "abcd", 4, 100},
        {"Delete on a full line", 5, "z" + repeat('a', 59), 0, [](LineEdit& e) { deleteAtCaret(e); }, repeat('a', 59),
         0, 60},
        // A line wider than the row (a wider font loaded it): typing at a
        // caret past the row's width ends the line there.
        {"typing past the row's width inside a wide line", 10, repeat('a', 40), 38, type("X"), repeat('a', 38), 38,
         440},
        {"Left", 10, "ab", 2, [](LineEdit& e) { caretLeft(e); }, "ab", 1, 70},
        {"Left at the start", 10, "ab", 0, [](LineEdit& e) { caretLeft(e); }, "ab", 0, 60},
        {"Right", 10, "ab", 0, [](LineEdit& e) { caretRight(e); }, "ab", 1, 70},
        {"Right at the end", 10, "ab", 2, [](LineEdit& e) { caretRight(e); }, "ab", 2, 80},
        {"Home", 10, "abc", 2, [](LineEdit& e) { caretHome(e); }, "abc", 0, 60},
        {"End", 10, "abc", 1, [](LineEdit& e) { caretEnd(e); }, "abc", 3, 90},
    };
    for (const EditCase& c : cases)
        for (Measure m : {Measure::ByView, Measure::ByTable}) {
            // Every case runs on a fresh page for both ways of measuring, and text, column and
            // caret must come out the same.
            SCOPED_TRACE(std::string(c.name) + (m == Measure::ByView ? ", on the shown page" : ", on a copy"));
            Page p(c.width, m);
            p.set(4, c.before, c.column);
            c.edit(p.edit);
            EXPECT_EQ(p.text(4), c.after);
            EXPECT_EQ(p.column(), c.columnAfter);
            EXPECT_EQ(p.caretX, c.caretXAfter);
            EXPECT_EQ(p.line, 4);
            EXPECT_EQ(p.caretY, rowY(4));
            // A line shorter than its slot ends with a zero byte, as the files keep it.
            if (p.lines.lineLength[4] < LineBytes) {
                // Backspace and Delete shorten the line, so the byte after the new end must be
                // zeroed again, or the old last character would remain behind it.
                EXPECT_EQ(p.lines.lineText[4][p.lines.lineLength[4]], 0);
            }
            if (m == Measure::ByTable) {
                EXPECT_TRUE(p.host.events.empty());
            }
        }
}

// The widths come from the page's font, byte by byte.
TEST(LineEditor, TheCaretMovesByEachBytesOwnWidth) {
    Page p;
    // The widths are changed before set is called, since set adds them up to place the caret.
    p.table['i'] = 4;
    p.table['W'] = 19;
    p.set(0, "iWi", 0);
    caretEnd(p.edit);
    // 4 + 19 + 4 = 27 for the whole line. One step left takes off the last 'i' and gives 23.
    // Backspace then removes the 'W' before the caret, which leaves it after the first 'i', at 4.
    EXPECT_EQ(p.caretX, TextLeft + 27);
    caretLeft(p.edit);
    EXPECT_EQ(p.caretX, TextLeft + 23);
    typeChar(p.edit, '\b');
    EXPECT_EQ(p.text(0), "ii");
    EXPECT_EQ(p.caretX, TextLeft + 4);
}

// The drawing follows what the edit reports: each character where it now
// stands, then the line's new end, so that no old glyph is left behind.
TEST(LineEditor, AnEditReportsEachCellAndTheLinesNewEnd) {
    Page p;
    p.set(2, "abc", 1);
    typeChar(p.edit, 'X');
    int y = rowY(2);
    auto at = [y](int x) { return std::to_string(x) + "," + std::to_string(y); };
    // The X lands at 60 + 10 = 70 and pushes b and c one cell right, to 80 and 90, so the new end
    // is 100. The a before the caret hasn't moved and isn't reported.
    EXPECT_EQ(p.host.events, (std::vector<std::string>{"put X " + at(70) + " w10", "put b " + at(80) + " w10",
                                                       "put c " + at(90) + " w10", "end " + at(100)}));
    // Emptied before each further edit, so that every comparison covers one step.
    p.host.events.clear();
    typeChar(p.edit, '\b');
    // Taking the X out pulls b and c back to 70 and 80. The end at 90 is where the c stood before,
    // the cell that has to be cleared.
    EXPECT_EQ(p.host.events,
              (std::vector<std::string>{"put b " + at(70) + " w10", "put c " + at(80) + " w10", "end " + at(90)}));
    p.host.events.clear();
    // Comes after the list is emptied, so the exact comparison below also shows that moving the
    // caret along its line reports nothing.
    caretEnd(p.edit);
    typeChar(p.edit, 'd');  // at the end nothing shifts
    EXPECT_EQ(p.host.events, (std::vector<std::string>{"put d " + at(90) + " w10"}));
}

TEST(LineEditor, LineBreaksAndUpAndDown) {
    struct Move {
        const char* name;
        int from;
        std::function<bool(LineEdit&)> move;
        int to;      // -1: the caret stays
        bool atEnd;  // at the end of the new line, else at its start
    };
    // The flag tells whether the heading row is passed over. Success is read from the line number,
    // and `up` below does the same, while lineBreak returns it itself.
    auto down = [](bool skip) {
        return [skip](LineEdit& e) {
            int before = e.line;
            caretDown(e, skip);
            return e.line != before;
        };
    };
    auto up = [](bool skip) {
        return [skip](LineEdit& e) {
            int before = e.line;
            caretUp(e, skip);
            return e.line != before;
        };
    };
    auto enter = [](LineEdit& e) { return lineBreak(e); };
    // With the flag set, a move from HeadingRow - 1 lands on HeadingRow + 1; without it, on the
    // heading row. Enter takes no flag and passes the row. On the first or last line the move
    // fails and nothing may change.
    const std::vector<Move> moves = {
        {"Enter", 3, enter, 4, false},
        {"Enter passes the heading row", HeadingRow - 1, enter, HeadingRow + 1, false},
        {"Enter on the last line", LineCount - 1, enter, -1, false},
        {"Down", 3, down(true), 4, true},
        {"Down passes the heading", HeadingRow - 1, down(true), HeadingRow + 1, true},
        {"Down onto the heading where there is none", HeadingRow - 1, down(false), HeadingRow, true},
        {"Down on the last line", LineCount - 1, down(true), -1, true},
        {"Up", 4, up(true), 3, true},
        {"Up passes the heading", HeadingRow + 1, up(true), HeadingRow - 1, true},
        {"Up onto the heading where there is none", HeadingRow + 1, up(false), HeadingRow, true},
        {"Up on the first line", 0, up(true), -1, true},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        Page p;
        // Gives the rows different lengths and stored columns, so a move that merely kept the
        // stored column would be caught. Row 4 has four characters and column 1: Enter must leave
        // the caret at 0 there, and Down at 4.
        for (int r = 0; r < LineCount; ++r) p.set(r, repeat('a', r % 7), r % 3 == 0 ? 0 : 1);
        // Must come after the loop, because set also moves the caret to the row it fills.
        p.set(m.from, "abcd", 2);
        EXPECT_EQ(m.move(p.edit), m.to >= 0);
        if (m.to < 0) {
            EXPECT_EQ(p.line, m.from);
            // Column 2 at 10 pixels each, as before the move.
            EXPECT_EQ(p.caretX, TextLeft + 20);
            EXPECT_TRUE(p.host.events.empty());
            continue;
        }
        EXPECT_EQ(p.line, m.to);
        EXPECT_EQ(p.caretY, rowY(m.to));
        int length = p.lines.lineLength[m.to];
        EXPECT_EQ(p.column(), m.atEnd ? length : 0);
        // Going down to row 4, which holds 4 % 7 = 4 characters, puts the caret at 60 + 40 = 100.
        EXPECT_EQ(p.caretX, TextLeft + (m.atEnd ? 10 * length : 0));
        // One report for the row reached, even when the heading was passed on the way.
        EXPECT_EQ(p.host.events, (std::vector<std::string>{"row " + std::to_string(m.to)}));
        // The line left keeps its caret column for when the caret comes back.
        EXPECT_EQ(p.lines.caretColumn[m.from], 2);
    }
}

TEST(LineEditor, AClickPutsTheCaretBetweenCharacters) {
    struct Click {
        int x;
        ClickSide side;
        int column;
    };
    // "abcd" at 10 pixels: the characters span 60-70, 70-80, 80-90, 90-100.
    const std::vector<Click> clicks = {
        {75, ClickSide::Left, 1},  {75, ClickSide::Right, 2}, {80, ClickSide::Left, 1},   {80, ClickSide::Right, 2},
        {81, ClickSide::Left, 2},  {81, ClickSide::Right, 3}, {60, ClickSide::Left, 0},   {60, ClickSide::Right, 0},
        {61, ClickSide::Right, 1}, {400, ClickSide::Left, 4}, {400, ClickSide::Right, 4}, {0, ClickSide::Left, 0},
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(std::to_string(c.x) + (c.side == ClickSide::Left ? " left" : " right"));
        Page p;
        p.set(1, "xyz", 3);
        p.set(6, "abcd", 0);
        // Setting row 6 left the caret there. It goes back to row 1 so that the click has to
        // change rows.
        p.line = 1;
        p.caretY = rowY(1);
        caretToClick(p.edit, 6, c.x, c.side);
        EXPECT_EQ(p.line, 6);
        EXPECT_EQ(p.caretY, rowY(6));
        EXPECT_EQ(p.column(), c.column);
        EXPECT_EQ(p.caretX, TextLeft + 10 * c.column);
        EXPECT_EQ(p.host.events, (std::vector<std::string>{"row 6"}));
    }
    EXPECT_EQ(rowAtY(RowTop + 1), 0);
    // A row's lower edge already belongs to the next row.
    EXPECT_EQ(rowAtY(RowTop + RowHeight), 1);
    // Below the last row the result is LineCount, which is no valid index, so a caller has to
    // check it before using it on the line arrays.
    EXPECT_EQ(rowAtY(RowTop + RowHeight * LineCount), LineCount);
}

TEST(LineEditor, WhatACharacterMessageDoes) {
    struct Message {
        unsigned char c;
        int column;
        bool locked;
        CharAction action;
    };
    // A locked page ignores typing and Backspace but still takes Enter. Backspace in column 0 has
    // nothing to remove and is ignored, as is Escape (27). The control byte 0x01 does count as an
    // edit here; it is typeChar that then drops it.
    const std::vector<Message> messages = {
        {'a', 0, false, CharAction::Edit},      {'\r', 2, false, CharAction::LineBreak},
        {'\r', 2, true, CharAction::LineBreak}, {'a', 2, true, CharAction::Ignore},
        {'\b', 2, true, CharAction::Ignore},    {'\b', 0, false, CharAction::Ignore},
        {'\b', 1, false, CharAction::Edit},     {27, 1, false, CharAction::Ignore},
        {'\t', 1, false, CharAction::Edit},     {0x01, 1, false, CharAction::Edit},
        {0xe9, 1, false, CharAction::Edit},
    };
    for (const Message& m : messages) {
        SCOPED_TRACE(int(m.c));
        Page p;
        p.set(0, "abc", m.column);
        EXPECT_EQ(charAction(p.edit, m.c, m.locked), m.action);
    }
}

TEST(LineEditor, WhenALineTakesNoMoreCharacters) {
    struct Case {
        std::string text;
        int column;
        bool full;
    };
    // The limit is tested at the caret, and a character fits while its start is left of 425. With
    // 36 characters the caret is at 60 + 360 = 420, with 37 at 430. In the last case the line is
    // just as long, but the caret stands at 420 again.
    const std::vector<Case> cases = {
        {"", 0, false},
        {repeat('a', 36), 36, false},  // the caret at 420: one more fits
        {repeat('a', 37), 37, true},   // at 430, past the row's width
        {repeat('a', 37), 36, false},  // inside the line
    };
    for (const Case& c : cases) {
        Page p;
        p.set(0, c.text, c.column);
        EXPECT_EQ(takesNoMoreChars(p.edit), c.full) << c.text.size() << " at " << c.column;
    }
    // At 5 pixels the caret in column 0 is far from the right edge, so it is the 60 characters
    // alone that make the line full. A full line therefore doesn't imply that the caret is at its
    // end.
    Page full(5);
    full.set(0, repeat('a', 60), 0);
    EXPECT_TRUE(takesNoMoreChars(full.edit));
    EXPECT_FALSE(caretAtLineEnd(full.edit));
}

}  // namespace
