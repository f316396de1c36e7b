// SPDX-License-Identifier: GPL-3.0-or-later
// The line editor driven through the dispatcher with the real sheet font.
#include <cstring>

#include "app/core/dispatch.h"
#include "app/editing/editor.h"
#include "app/view/pages.h"
#include "app/view/render.h"
#include "app/view/sheet_page.h"
#include "platform/services.h"
#include "platform/surface.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "tests/harness.h"

namespace {

// Input goes through the harness as characters, keys and clicks, and the results are read from the
// program's own state. The helpers look at the current line of the sheet being edited, so they
// follow a change of page or line.
class EditorTest : public KlemmoraTest {
protected:
    void SetUp() override {
        KlemmoraTest::SetUp();
        makeWorkFolders();
        startProgram();
    }
    // Measured on the current page's surface, so expected positions follow the real font and no
    // pixel widths are written into the tests.
    int width(unsigned char c) { return plat::charWidth(surf(a(), a().view.currentPage, FocusedPage), c); }
    // The x of the boundary before the given column: TextLeft plus the widths of the characters in
    // front of it. The column must not exceed the length of the text. The cast keeps bytes above
    // 127, such as 0xe9, from turning negative.
    int xOf(const std::string& text, int column) {
        int x = TextLeft;
        for (int i = 0; i < column; ++i) x += width(static_cast<unsigned char>(text[i]));
        return x;
    }
    int column() { return a().view.edited->caretColumn[a().view.currentLine]; }
    int length() { return a().view.edited->lineLength[a().view.currentLine]; }
    // Writes text into the current line and puts the caret at a column.
    void lineWith(const std::string& text, int col) {
        // Adds to what the line already holds, so the line should be empty. The modified flag is
        // cleared last because the typing sets it; the test then sees only what its own steps do.
        type(text);
        key(plat::VkHome);
        for (int i = 0; i < col; ++i) key(plat::VkRight);
        a().sheetModified = false;
    }
    // Sets the mark directly in the to-do sheet, whichever page is shown, and leaves the modified
    // flag alone.
    void markDone(int row) {
        a().todo.scores.cell[row][0] = 'v';
        a().todo.scores.count[row] = 1;
    }
    // After every operation the caret stands at the boundary of its column.
    void expectCaretConsistent() {
        // Works the position out afresh from the text, so a caret moved by the wrong width is
        // caught even when its column is right.
        EXPECT_EQ(a().view.caretX, xOf(line(a().view.currentLine), column()));
        EXPECT_EQ(a().view.caretY, rowY(a().view.currentLine));
        EXPECT_LE(length(), LineBytes);
        // The text must end in a zero byte as long as there is room for one. A full line uses all
        // its LineBytes for text.
        if (length() < LineBytes) {
            EXPECT_EQ(a().view.edited->lineText[a().view.currentLine][length()], 0);
        }
    }
};

// One line of text, the caret's column in it, and what is done there: first the keys, then the
// typed characters. modified tells whether these steps alone should set the sheet's flag.
struct EditCase {
    const char* name;
    const char* start;
    int startColumn;
    std::vector<int> keys;   // virtual keys
    const char* typed;       // characters typed afterwards
    const char* expected;
    int expectedColumn;
    bool modified;
};

// Some cases fix what is easily changed by accident: a line feed and other control codes leave the
// text alone but still set the modified flag, while Escape does not. A tab is four blanks, so from
// column 2 the caret goes to 6. In the last case each Windows-1252 byte is one column, six in all.
const EditCase kEditCases[] = {
    {"type at end", "", 0, {}, "abc", "abc", 3, true},
    {"type inside", "abcd", 2, {}, "X", "abXcd", 3, true},
    {"backspace inside", "abcd", 2, {}, "\b", "acd", 1, true},
    {"backspace at end", "abcd", 4, {}, "\b", "abc", 3, true},
    {"backspace at column 0 does nothing", "abcd", 0, {}, "\b", "abcd", 0, false},
    {"delete inside marks the sheet modified", "abcd", 1, {plat::VkDelete}, "", "acd", 1, true},
    {"delete the last character", "abcd", 3, {plat::VkDelete}, "", "abc", 3, true},
    {"delete at end does nothing", "abcd", 4, {plat::VkDelete}, "", "abcd", 4, false},
    {"tab at end gives four blanks", "ab", 2, {}, "\t", "ab    ", 6, true},
    {"tab inside shifts the rest", "abcd", 2, {}, "\t", "ab    cd", 6, true},
    {"home then type", "abcd", 4, {plat::VkHome}, "Z", "Zabcd", 1, true},
    {"end then type", "abcd", 0, {plat::VkEnd}, "Z", "abcdZ", 5, true},
    {"left and right stop at the ends", "ab", 0, {plat::VkLeft, plat::VkRight, plat::VkRight, plat::VkRight}, "", "ab", 2, false},
    {"line feed is not typed", "ab", 1, {}, "\n", "ab", 1, true},
    {"other control codes are not typed", "ab", 2, {}, "\x01\x02\x1f", "ab", 2, true},
    {"escape is ignored", "ab", 1, {}, "\x1b", "ab", 1, false},
    {"windows-1252 bytes are typed", "", 0, {}, "caf\xe9 \x80", "caf\xe9 \x80", 6, true},
};

}  // namespace

TEST_F(EditorTest, EditingTable) {
    for (const auto& c : kEditCases) {
        SCOPED_TRACE(c.name);
        selectLine(a(), 3);
        // Set along with the line, because expectCaretConsistent compares the caret's y with the
        // current row.
        a().view.caretY = rowY(3);
        lineWith(c.start, c.startColumn);
        for (int vk : c.keys) key(vk);
        type(c.typed);
        EXPECT_EQ(line(3), c.expected);
        EXPECT_EQ(column(), c.expectedColumn);
        EXPECT_EQ(a().sheetModified, c.modified);
        expectCaretConsistent();
        command(1104);  // empties the line for the next case
        std::memset(a().todo.lines.lineText[3], 0, LineBytes);
        // Text, length and column have to go back to zero together, or the next case would start
        // behind leftovers.
        a().todo.lines.lineLength[3] = a().todo.lines.caretColumn[3] = 0;
        a().view.caretX = TextLeft;
    }
}

TEST_F(EditorTest, LineStopsAtSixtyCharactersOrAtThePixelLimit) {
    // Of the 70 letters only 60 may be taken; the other ten are dropped.
    type(std::string(70, 'i'));
    EXPECT_EQ(length(), 60) << "narrow letters reach the 60-character limit first";
    expectCaretConsistent();

    key(plat::VkDown);
    type(std::string(70, 'W'));
    EXPECT_LT(length(), 60);
    std::string wide = line(1);
    // A letter is taken as long as the caret is left of the limit, so the last one may stick out
    // over it. The caret then stands at the limit or past it.
    EXPECT_LT(xOf(wide, length() - 1), TextLimitX) << "the last accepted character starts left of the limit";
    EXPECT_GE(a().view.caretX, TextLimitX) << "and may end beyond it";
    expectCaretConsistent();
}

// A line full by count refuses the letter altogether: nothing is replaced, nothing falls off the
// end and the caret stays.
TEST_F(EditorTest, TypingInsideAFullLineChangesNothing) {
    type(std::string(60, 'i'));
    key(plat::VkHome);
    key(plat::VkRight);
    int x = a().view.caretX;
    type("X");
    EXPECT_EQ(line(0), std::string(60, 'i'));
    EXPECT_EQ(column(), 1);
    EXPECT_EQ(a().view.caretX, x);
}

TEST_F(EditorTest, TypingInsideALineAtThePixelLimitLosesItsLastCharacters) {
    type(std::string(70, 'W'));
    int before = length();
    std::string old = line(0);
    key(plat::VkHome);
    // Unlike in a line full by count, these letters are taken although the line has no room left
    // in pixels. They push the rest to the right, and what no longer fits is lost at the end.
    type("WW");
    EXPECT_LE(length(), before) << "characters pushed past x 425 are cut off";
    EXPECT_EQ(line(0).substr(0, 2), "WW");
    EXPECT_EQ(line(0).substr(2), old.substr(0, length() - 2));
    EXPECT_EQ(column(), 2);
    expectCaretConsistent();
}

// Row 12 is the heading on the to-do sheet, so 11 and 13 are neighbours there, and rows 0 and 24
// are the ends. On the inventory the arrows do stop at row 12, but Enter goes from 11 to 13 there
// as well.
TEST_F(EditorTest, EnterAndArrowsStepOverTheHeadingRowOnTheTodoSheetOnly) {
    struct Move {
        int page, from, vk, to;
    } moves[] = {
        {PageTodo, 11, plat::VkReturn, 13}, {PageTodo, 11, plat::VkDown, 13},
        {PageTodo, 13, plat::VkUp, 11},     {PageTodo, 24, plat::VkReturn, 24},
        {PageTodo, 0, plat::VkUp, 0},       {PageTodo, 24, plat::VkDown, 24},
        {PageInventory, 11, plat::VkReturn, 13}, {PageInventory, 11, plat::VkDown, 12},
        {PageInventory, 13, plat::VkUp, 12},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(testing::Message() << "page " << m.page << " from " << m.from << " key " << m.vk);
        // The page comes first, since it decides which sheet view.edited means in the lines below.
        showPage(a(), m.page);
        selectLine(a(), m.from);
        a().view.caretY = rowY(m.from);
        a().view.caretX = TextLeft;
        a().view.edited->caretColumn[m.from] = 0;
        // Enter is handled as a typed character, the arrows as virtual keys.
        if (m.vk == plat::VkReturn) chr('\r');
        else key(m.vk);
        EXPECT_EQ(a().view.currentLine, m.to);
        expectCaretConsistent();
    }
}

TEST_F(EditorTest, UpAndDownGoToTheEndOfTheNewLineEnterToItsStart) {
    type("first line");
    chr('\r');
    EXPECT_EQ(a().view.currentLine, 1);
    EXPECT_EQ(column(), 0);
    type("second");
    key(plat::VkUp);
    EXPECT_EQ(a().view.currentLine, 0);
    // "first line" has 10 characters and "second" has 6, so each column is the end of its own line
    // and not one carried over.
    EXPECT_EQ(column(), 10);
    key(plat::VkDown);
    EXPECT_EQ(column(), 6);
    expectCaretConsistent();
    // The caret the platform shows must stand where the program's own state says it does.
    EXPECT_EQ(plat::caretPos().x, a().view.caretX);
    EXPECT_EQ(plat::caretPos().y, a().view.caretY);
}

TEST_F(EditorTest, ClicksPlaceTheCaretBeforeOrAfterTheCharacterUnderThem) {
    type("Wide");
    int y = rowY(0) + 10;
    // The middle of the W. The same point gives column 0 for the left button and 1 for the right.
    int midW = TextLeft + width('W') / 2;
    lclick(midW, y);
    EXPECT_EQ(column(), 0) << "a left click in a character goes before it";
    rclick(midW, y);
    EXPECT_EQ(column(), 1) << "a right click goes after it";
    lclick(40, y);
    EXPECT_EQ(column(), 0) << "left of the text";
    lclick(600, y);
    EXPECT_EQ(column(), 4) << "right of the text";
    expectCaretConsistent();
}

TEST_F(EditorTest, ClicksOutsideTheRowsAndOnTheHeadingRowLeaveTheCaret) {
    type("abc");
    // Two points above the rows, one on the heading row and one below the last row.
    for (auto [x, y] : {std::pair{100, 60}, {100, 30}, {100, rowY(12) + 5}, {100, 840}}) {
        lclick(x, y);
        EXPECT_EQ(a().view.currentLine, 0) << x << "," << y;
        EXPECT_EQ(column(), 3);
    }
    // Starts the count afresh, so that only the right clicks below are counted.
    menus.clear();
    rclick(100, rowY(12) + 5);
    EXPECT_EQ(menus.size(), 1u) << "a right click on row 12 still opens the menu";
    EXPECT_EQ(a().view.currentLine, 0);
    rclick(100, 60);
    // 60 + 31 * 25 + 1 = 836, just below the 25 rows.
    rclick(100, 60 + 31 * 25 + 1);
    EXPECT_EQ(menus.size(), 1u) << "none above the rows or below row 24";
}

TEST_F(EditorTest, ADoneLineIgnoresTypingButNotEnterAndArrows) {
    type("finished task");
    markDone(0);
    a().sheetModified = false;
    type("x\b");
    // Moves off the end of the line first, from column 13 to 12, so that Delete has a character it
    // could remove.
    key(plat::VkLeft);
    key(plat::VkDelete);
    EXPECT_EQ(line(0), "finished task");
    EXPECT_FALSE(a().sheetModified);
    EXPECT_EQ(column(), 12) << "arrows still move";
    chr('\r');
    EXPECT_EQ(a().view.currentLine, 1);
}

TEST_F(EditorTest, CtrlHeldDropsPrintableCharacters) {
    // Only presses the key; it stays down through the typing until keyUp. The d afterwards shows
    // that typing works again.
    key(plat::VkControl);
    type("abc");
    keyUp(plat::VkControl);
    type("d");
    EXPECT_EQ(line(0), "d");
}

TEST_F(EditorTest, Message1027DeletesBeforeTheCaretWithoutMarkingTheSheet) {
    type("abc");
    a().sheetModified = false;
    // Backspace is ignored on a line marked done, but this message still deletes there.
    markDone(0);
    sendUser(a(), MsgDeleteBeforeCaret, 0);
    EXPECT_EQ(line(0), "ab") << "also on a done line";
    EXPECT_FALSE(a().sheetModified);
    // At column 0 there is nothing before the caret, so the message changes nothing.
    key(plat::VkHome);
    sendUser(a(), MsgDeleteBeforeCaret, 0);
    EXPECT_EQ(line(0), "ab");
}

TEST_F(EditorTest, TypingOnTheInventoryMarksTheSheetModified) {
    showPage(a(), PageInventory);
    a().sheetModified = false;
    type("backlog item");
    EXPECT_TRUE(a().sheetModified);
    EXPECT_EQ(std::string(a().inv.lines.lineText[0]), "backlog item");
    EXPECT_EQ(todoLine(0), "");
}

TEST_F(EditorTest, TheStatisticsPageTakesNoTyping) {
    showPage(a(), PageStats);
    type("abc");
    key(plat::VkDelete);
    // Both sheets are checked, as the typing could end up in the one that was shown before.
    EXPECT_EQ(todoLine(0), "");
    EXPECT_EQ(std::string(a().inv.lines.lineText[0]), "");
}

TEST_F(EditorTest, TextOutsideWindows1252IsNotTyped) {
    EXPECT_EQ(plat::utf8ToCp1252("a\xc3\xa9\xe2\x82\xac\xe4\xb8\xad\xf0\x9f\x8d\x85z"), "a\xe9\x80z");
    EXPECT_EQ(plat::cp1252ToUtf8("\xe9\x80"), "\xc3\xa9\xe2\x82\xac");
}

TEST_F(EditorTest, AnEditRepaintsOnlyTheCellsItChanges) {
    type(std::string(20, 'a'));
    key(plat::VkHome);
    plat::Surface* page = surf(a(), PageTodo, FocusedPage);
    plat::Surface* skin = surf(a(), PageTodo, FocusedSkin);
    // Everything right of the line's end plus the erase cell stays paper.
    int end = xOf(line(0), 20) + 30 + width('b');
    type("b");
    for (int x = end; x < 440; x += 3)
        for (int y = rowY(0); y < rowY(0) + RowHeight; y += 3)
            ASSERT_EQ(plat::pixelAt(page, x, y), plat::pixelAt(skin, x, y)) << x << "," << y;
}
