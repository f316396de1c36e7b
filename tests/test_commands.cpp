// SPDX-License-Identifier: GPL-3.0-or-later
// The context menu, the function keys and the picture buttons on the sheet.
#include <filesystem>

#include "app/core/commands.h"
#include "app/core/dispatch.h"
#include "app/view/buttons.h"
#include "app/view/pages.h"
#include "app/view/render.h"
#include "platform/services.h"
#include "platform/surface.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "tests/harness.h"

namespace {

// Drives the running program through mouse, key and window events and checks what follows in its
// state, in the pixels of its pages and in the menus and message boxes the harness records. A test
// may also set timer flags or score cells directly, to reach a state without playing out the steps
// that lead to it. Menus are compared as flat lists of text. Answers to a menu are queued before
// the click that opens it. Page changes carry over within a test, so the page has to be known
// before each click.
class CommandsTest : public KlemmoraTest {
protected:
    // The base fixture comes first, and the work folders have to exist before the program starts
    // in them.
    void SetUp() override {
        KlemmoraTest::SetUp();
        makeWorkFolders();
        startProgram();
    }
    // The menu's items as lines: "text|id|grayed", submenus indented.
    static void flatten(const std::vector<plat::MenuItem>& items, const std::string& indent, std::vector<std::string>& out) {
        // A separator becomes "-", a submenu's title gets ">" with its children two spaces deeper,
        // and a grey item gets " (grey)". Text, order and depth are thus compared, while command
        // ids are not.
        for (const auto& it : items) {
            if (it.kind == plat::MenuItem::Separator) out.push_back(indent + "-");
            else if (it.kind == plat::MenuItem::Submenu) {
                out.push_back(indent + it.text + ">");
                flatten(it.children, indent + "  ", out);
            } else {
                out.push_back(indent + it.text + (it.grayed ? " (grey)" : ""));
            }
        }
    }
    std::vector<std::string> menuAt(int x, int y) {
        // Older menus are cleared first, so an empty result means that this very click opened
        // none.
        menus.clear();
        rclick(x, y);
        std::vector<std::string> out;
        if (!menus.empty()) flatten(menus.back().items, "", out);
        return out;
    }
    bool has(const std::vector<std::string>& m, const std::string& s) {
        // The whole line has to match, indent and " (grey)" included: "Settings" is not found when
        // the menu holds "Settings (grey)".
        return std::find(m.begin(), m.end(), s) != m.end();
    }
    // The tests see 1 while a button is held, 0 after a release elsewhere and 2 on the done button
    // after its own click.
    int faceState(int k) { return a().buttons.state[k]; }
    std::uint32_t facePixel(int k) {
        const auto& r = WindowButtons[k].rect;
        // The sample lies ten pixels in from the button's top left corner, on the surface of the
        // page now shown.
        return plat::pixelAt(surf(a(), a().view.currentPage, FocusedPage), r.left + 10, r.top + 10);
    }
    // Press and release are separate, so that a test can look at the state between them or release
    // at another place.
    void press(int x, int y) { dispatch(a(), {plat::EventKind::LButtonDown, 0, 0, x, y}); }
    void release(int x, int y) { dispatch(a(), {plat::EventKind::LButtonUp, 0, 0, x, y}); }
};

// Blanks and tabs inside the texts are part of the comparison, and so is the order.
const std::vector<std::string> kTodoMenu = {
    "Start Timer \t[F5]", "-", "Copy Line\t[Ctrl-C]", "Cut Line \t[Ctrl-X]", "Paste    \t[Ctrl-V]", "-",
    "Scores..>", "  Pomodoro done \t[Ctrl+T]", "  Add an Interruption \t[Ctrl+I]", "  Add an External Interr. \t[Ctrl+E]",
    "  Task Completed!", "  -", "  Cancel Last Score", "  Cancel Task description",
    "To-do Sheet..>", "  New", "  Save \t[Ctrl+S]", "  Open \t[F2]", "  Import Task descr", "-",
    "Project support..>", "  Make a Donation", "  Leave a Comment", "  Launch a Check-Up",
    "Settings", "Quick Help \t[F1]", "About", "-", "Exit"};

}  // namespace

TEST_F(CommandsTest, ContextMenuOfTheTodoSheetItemByItem) {
    EXPECT_EQ(menuAt(200, 100), kTodoMenu);
    EXPECT_EQ(menus.size(), 1u);
}

TEST_F(CommandsTest, ContextMenuPerPageAndState) {
    type("a task");
    // The mark and its count are set together, since the count tells how many cells of the line
    // are in use. The line then counts as done: an interruption can no longer be added and its
    // description cannot be cancelled, but it can still be cut.
    a().todo.scores.cell[0][0] = 'v';
    a().todo.scores.count[0] = 1;
    auto done = menuAt(200, 70);
    EXPECT_FALSE(has(done, "  Add an External Interr. \t[Ctrl+E]"));
    EXPECT_TRUE(has(done, "  Cancel Task description (grey)"));
    EXPECT_TRUE(has(done, "Cut Line \t[Ctrl-X]"));

    lclick(594, 14);  // the inventory
    auto inventory = menuAt(200, 100);
    EXPECT_TRUE(has(inventory, "Copy Line\t[Ctrl-C]"));
    EXPECT_FALSE(has(inventory, "Scores..>"));
    EXPECT_FALSE(has(inventory, "To-do Sheet..>"));

    // The same next-page button is clicked again: the first click went from the To-do Sheet to the
    // inventory, this one goes on to the statistics.
    lclick(594, 14);  // the statistics
    EXPECT_EQ(menuAt(200, 100), (std::vector<std::string>{"Start Timer \t[F5]", "-", "Project support..>",
                                                           "  Make a Donation", "  Leave a Comment",
                                                           "  Launch a Check-Up", "Settings", "Quick Help \t[F1]",
                                                           "About", "-", "Exit"}));
}

TEST_F(CommandsTest, SettingsIsGreyDuringAPomodoroButNotDuringABreak) {
    type("work");
    a().timer.running = true;
    a().timer.inPomodoro = true;
    auto m = menuAt(200, 70);
    EXPECT_EQ(m.front(), "Stop Timer \t[F6]");
    EXPECT_TRUE(has(m, "Settings (grey)"));
    // The timer still runs; only the Pomodoro flag changes. The menu is opened again because the
    // list in m describes the state at the earlier click.
    a().timer.inPomodoro = false;
    m = menuAt(200, 70);
    EXPECT_TRUE(has(m, "Settings"));
    a().timer.running = false;
}

TEST_F(CommandsTest, NoMenuAboveTheRowsOrBelowRow24) {
    // The upper limit is sharp: y 60 gives no menu, y 61 does. The lower click is at 60 + 31 * 25
    // = 835.
    EXPECT_TRUE(menuAt(200, 60).empty());
    EXPECT_TRUE(menuAt(200, 20).empty());
    EXPECT_TRUE(menuAt(200, 60 + 31 * 25).empty());
    EXPECT_FALSE(menuAt(200, 61).empty());
}

TEST_F(CommandsTest, TheChosenItemRunsAsACommandAfterTheMenuCloses) {
    type("keep me");
    // The choice has to wait in the queue before the click, because the menu is opened and
    // answered while rclick() runs.
    menuChoices.push_back(CmdClearText);
    rclick(300, 70);
    EXPECT_EQ(todoLine(0), "");
    EXPECT_TRUE(a().sheetModified);
}

TEST_F(CommandsTest, FunctionKeysAndCtrlShortcutGating) {
    key(plat::VkF6);  // idle: nothing
    EXPECT_TRUE(boxes.empty());
    lclick(594, 14);  // inventory
    key(plat::VkF5);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "You can start the Timer\nwhen you are in To-do Sheet.\n\nOperation aborted.");
    lclick(574, 14);  // back to the To-do Sheet
    type("finished");
    a().todo.scores.cell[0][0] = 'v';
    a().todo.scores.count[0] = 1;
    // The sheet is marked as modified so that there is something to save and only the done line
    // can hold Ctrl+S back.
    a().sheetModified = true;
    ctrl('s');
    EXPECT_FALSE(std::filesystem::exists(path("InvList.txt"))) << "Ctrl+S does nothing on a done line";
    // The state is the same as for Ctrl+S, but the command does not pass the key's check. It has
    // to come second, since it creates the file whose absence was just tested.
    command(CmdSave);
    EXPECT_TRUE(std::filesystem::exists(path("InvList.txt"))) << "the menu's Save works";
}

TEST_F(CommandsTest, ExitIsRefusedDuringAPomodoroWithTheInformationIcon) {
    a().timer.running = true;
    a().timer.inPomodoro = true;
    // Both ways out are tried in the same state: the command gives the first box, with the
    // information icon, and closing the window gives the second, with the warning icon.
    command(CmdExit);
    dispatch(a(), {plat::EventKind::Close});
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "A Pomodoro is still active.\nStop it before exiting.");
    // The flags hold more than the icon, so the mask picks out the icon bits before the
    // comparison.
    EXPECT_EQ(boxes[0].flags & plat::MbIconMask, plat::MbIconInformation);
    EXPECT_EQ(boxes[1].flags & plat::MbIconMask, plat::MbIconWarning);
    EXPECT_FALSE(a().destroyed);
    a().timer.inPomodoro = false;  // a break closes at once
    dispatch(a(), {plat::EventKind::Close});
    EXPECT_TRUE(a().destroyed);
    EXPECT_FALSE(a().timer.running);
}

TEST_F(CommandsTest, ButtonRunsOnlyWhenPressedAndReleasedOnItself) {
    struct Case {
        int px, py, rx, ry;
        bool runs;
    } cases[] = {
        {594, 14, 594, 14, true},    // next page: press and release on it
        {594, 14, 574, 14, false},   // released on another button
        {594, 14, 300, 300, false},  // released off every button
        {604, 14, 604, 14, false},   // on the edge between Help and next page
        {560, 14, 560, 14, false},   // left of the previous-page button
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.px << "," << c.py << " -> " << c.rx << "," << c.ry);
        // A changed page is the sign that the button ran, so the page is noted before the press.
        int page = a().view.currentPage;
        press(c.px, c.py);
        release(c.rx, c.ry);
        EXPECT_EQ(a().view.currentPage != page, c.runs);
        // Whatever the release hit, no button may stay in the held state.
        for (int k = 0; k < 11; ++k) EXPECT_NE(faceState(k), 1) << "button " << k << " left pressed";
        // Only the first case leaves the To-do Sheet; going back gives each case the same starting
        // page.
        if (a().view.currentPage != PageTodo) showPage(a(), PageTodo);
    }
}

TEST_F(CommandsTest, PressedFaceShowsUntilTheRelease) {
    // The face at rest is sampled first, as the reference for both comparisons below. The release
    // far from the button must bring back the same pixel.
    std::uint32_t normal = facePixel(4);
    press(74, 38);
    EXPECT_EQ(faceState(4), 1);
    EXPECT_NE(facePixel(4), normal) << "the pressed face";
    release(300, 300);
    EXPECT_EQ(faceState(4), 0);
    EXPECT_EQ(facePixel(4), normal);
}

TEST_F(CommandsTest, ToolButtonsActLikeTheirKeys) {
    type("a task");
    // Each click adds one mark in the next free cell, so the order of the clicks decides that
    // cells 0, 1 and 2 hold 'x', the apostrophe and '-'.
    lclick(74, 38);  // Pomodoro mark
    lclick(94, 38);  // internal interruption
    lclick(114, 38); // external interruption
    EXPECT_EQ(a().todo.scores.count[0], 3);
    EXPECT_EQ(a().todo.scores.cell[0][0], 'x');
    EXPECT_EQ(a().todo.scores.cell[0][1], '\'');
    EXPECT_EQ(a().todo.scores.cell[0][2], '-');
    lclick(134, 38);  // done
    EXPECT_TRUE(isLineDone(a(), 0));
    EXPECT_EQ(faceState(7), 2) << "released after its action";
}

TEST_F(CommandsTest, HelpButtonOpensItsMenu) {
    lclick(614, 14);
    ASSERT_EQ(menus.size(), 1u);
    std::vector<std::string> items;
    flatten(menus[0].items, "", items);
    EXPECT_EQ(items, (std::vector<std::string>{"Quick Help", "Suggested Books", "Interesting Tools", "Coming Soon..", "-",
                                                "How do I..>", "  Enable Timer Alarm?", "  Delete a score?",
                                                "  Delete a Task description?", "  Change the window skin?", "-",
                                                "Project support..>", "  Make a Donation", "  Leave a Comment",
                                                "  Launch a Check-Up"}));
    EXPECT_EQ(a().log.lines.back(), "Help btn");
}

TEST_F(CommandsTest, TopStripDragsBetween51And559) {
    // 51 and 559 are the outermost columns that belong to the strip; a press there must leave all
    // eleven button faces at 0.
    for (int x : {51, 300, 559}) {
        press(x, 10);
        for (int k = 0; k < 11; ++k) EXPECT_EQ(faceState(k), 0) << x;
    }
    press(50, 10);
    release(50, 10);
    EXPECT_EQ(faceState(0), 0) << "x 50 goes to the buttons, none is hit there";
}

TEST_F(CommandsTest, EscapeMinimisesFromEveryPage) {
    plat::showMainWindow();
    for (int p = 0; p < 3; ++p) {
        showPage(a(), p);
        // Without restoring it first, the window would still be minimised from the round before,
        // and the check would pass even if Escape did nothing on this page.
        plat::restoreWindow();
        key(plat::VkEscape);
        // The platform's pending events are handled before its window state is asked for.
        plat::processEvents();
        EXPECT_TRUE(plat::isMinimized()) << p;
    }
}

// Each Ctrl shortcut of the table on a fresh line with a task; a Ctrl letter
// that is not in the table does nothing at all.
TEST_F(CommandsTest, EachCtrlShortcutDoesItsOneThing) {
    struct Row {
        char letter;
        const char* marks;      // the line's marks afterwards
        const char* text;       // the line's text afterwards
        const char* clipboard;  // nullptr: not looked at
        bool saved;
    };
    // Ctrl+X is the one row that empties the text, and Ctrl+S the one that saves. Ctrl+B stands
    // for a letter outside the table.
    const Row rows[] = {
        {'t', "x", "Task", nullptr, false},  {'i', "'", "Task", nullptr, false}, {'e', "-", "Task", nullptr, false},
        {'c', "", "Task", "Task", false},    {'x', "", "", "Task", false},       {'s', "", "Task", nullptr, true},
        {'b', "", "Task", nullptr, false},
    };
    int row = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string("Ctrl+") + r.letter);
        lclick(100, rowY(row) + 10);
        type("Task");
        // A known text that differs from the task shows that copy and cut really replaced the
        // clipboard; an old "Task" from the row before would hide a failure.
        plat::clipboardSetText("before");
        boxes.clear();
        ctrl(r.letter);
        std::string marks;
        // Only the cells covered by the count are joined, so a line without marks gives an empty
        // string.
        for (int k = 0; k < a().todo.scores.count[row]; ++k) marks += static_cast<char>(a().todo.scores.cell[row][k]);
        EXPECT_EQ(marks, r.marks);
        EXPECT_EQ(line(row), r.text);
        if (r.clipboard) {
            std::string clip;
            ASSERT_TRUE(plat::clipboardGetText(clip));
            EXPECT_EQ(clip, r.clipboard);
        }
        // Typing the task marks the sheet as modified and only Ctrl+S clears that. The Ctrl+B row
        // comes after the save, but its own typing sets the mark again, so true is expected there.
        EXPECT_EQ(a().sheetModified, !r.saved);
        EXPECT_TRUE(boxes.empty());
        // The next shortcut gets a line of its own, so marks or a cut from this one cannot affect
        // it.
        ++row;
    }
}
