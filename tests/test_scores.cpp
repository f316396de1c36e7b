// SPDX-License-Identifier: GPL-3.0-or-later
// Score marks on To-do lines, the day's tally, today's month record and the
// bad-poms indicator.
#include <cstring>
#include <string>
#include <vector>

#include "app/core/dispatch.h"
#include "app/countdown/timer.h"
#include "app/marks/scores.h"
#include "app/state/day_record.h"
#include "app/view/pages.h"
#include "app/view/render.h"
#include "app/view/sheet_page.h"
#include "platform/surface.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "tests/harness.h"

namespace {

// The box checks compare these texts whole, so a changed word or line break in the program's
// messages has to be matched here.
const char* NotOnTodo = "Scores can be added when you are in To-do Sheet.\n\nOperation aborted.";
const char* PastSheet =
    "Scores can be added only on tasks of today's To-do list.\nThe current To-do list refers to a day in the "
    "past.\n\nYou may want to:\n- Create a New To-do list or \n- re-Open the one of today (if exists) or \n- Import "
    "a task description list from an old To-do list.\n\nOperation aborted.";
const char* FullLine = "No more scores can be added to this task.";
const char* DoneQuestion =
    "This task is marked as done.\nTo change its scores first remove the 'done' score.\nRemove the done score?";
const char* NoScore = "This task has no score.\nOperation aborted.";

// The shift is 16 for red and 8 for green, so 0x00C83214 with shift 16 gives 0xC8, or 200.
std::uint8_t chan(std::uint32_t rgb, int shift) { return (rgb >> shift) & 0xFF; }

}  // namespace

// Fixture for the score tests. It writes task text straight into the sheet's buffers, reads marks
// back as a string, and checks drawing by comparing page pixels with the skin surface underneath.
// The pixel helpers look at both the focused and the dimmed picture, since a mark drawn or erased
// on one alone would show up when the other is displayed.
class ScoresTest : public KlemmoraTest {
protected:
    // Starts the program with a task typed on each of the given rows.
    void startWithTasks(std::initializer_list<int> rows) {
        makeWorkFolders();
        startProgram();
        for (int r : rows) {
            std::string t = "Task " + std::to_string(r);
            // The text goes into the buffer without key handling or drawing, so the caret does not
            // move. The copy takes the closing zero along, while lineLength leaves it out: "Task
            // 3" copies 7 bytes and stores length 6.
            std::memcpy(a().todo.lines.lineText[r], t.c_str(), t.size() + 1);
            a().todo.lines.lineLength[r] = static_cast<int>(t.size());
        }
    }
    // Reads just the first count cells, so leftovers beyond the count don't show here; tests that
    // care about them look at cell directly.
    std::string cells(int line) {
        std::string s;
        for (int k = 0; k < a().todo.scores.count[line]; ++k) s += static_cast<char>(a().todo.scores.cell[line][k]);
        return s;
    }
    void goToLine(int row) { lclick(100, rowY(row) + 10); }
    // Every pixel of a cell is what AND with the mask and OR with the sprite give.
    void expectMarkDrawn(int line, int k, int spriteX) {
        // Each page is paired with its own skin, because the paper under a mark differs between
        // the two pictures.
        for (auto [page, skin] : {std::pair{FocusedPage, FocusedSkin}, std::pair{DimmedPage, DimmedSkin}})
            for (int y = 0; y < 28; ++y)
                for (int x = 0; x < 28; ++x) {
                    int px = 445 + 28 * k + x, py = 55 + 31 * line + y;
                    // The mask lies 28 rows below its sprite in the mark picture. Where the mask
                    // has ones the paper stays, where it has zeros the paper is cut out, and the
                    // OR then lays the sprite into the hole.
                    std::uint32_t want = (plat::pixelAt(surf(a(), 0, skin), px, py) &
                                          plat::pixelAt(a().gfx.markPicture, spriteX + x, 28 + y)) |
                                         plat::pixelAt(a().gfx.markPicture, spriteX + x, y);
                    ASSERT_EQ(plat::pixelAt(surf(a(), 0, page), px, py), want) << px << "," << py;
                }
    }
    void expectLikeSkin(int x0, int y0, int w, int h) {
        for (auto [page, skin] : {std::pair{FocusedPage, FocusedSkin}, std::pair{DimmedPage, DimmedSkin}})
            for (int y = y0; y < y0 + h; ++y)
                for (int x = x0; x < x0 + w; ++x)
                    ASSERT_EQ(plat::pixelAt(surf(a(), 0, page), x, y), plat::pixelAt(surf(a(), 0, skin), x, y))
                        << x << "," << y;
    }
};

// One row per rule: the marks a line already has, where and how the new mark
// is asked for, and what the line, the tally and the boxes show afterwards.
TEST_F(ScoresTest, AddScoreRulesByMarkAndLineState) {
    struct Row {
        const char* name;
        std::string before;  // marks already on the line
        unsigned char mark;
        int page;
        const char* title;   // sheet file title
        // Zero skips the past-sheet refusal: the same old title is refused with 1 and accepted
        // with 0.
        int checkDate;
        // Zero means that no answer is queued.
        int answer;          // to the done question
        std::string after;
        int pomo, internal, external, done;
        const char* box;     // nullptr: no box
    };
    // Both 'v' and 'V' count as done, but only 'v' locks the line: "V" takes a further 'x' without
    // a question, while "xv" asks first. A full line is refused before the done question is
    // reached, as "xxxxxxxv" shows. Answering Yes removes the 'v' but does not add the requested
    // mark.
    const Row rows[] = {
        {"x", "", 'x', 0, "", 1, 0, "x", 1, 0, 0, 0, nullptr},
        {"X", "", 'X', 0, "", 1, 0, "X", 1, 0, 0, 0, nullptr},
        {"internal", "", '\'', 0, "", 1, 0, "'", 0, 1, 0, 0, nullptr},
        {"external", "", '-', 0, "", 1, 0, "-", 0, 0, 1, 0, nullptr},
        {"done", "x", 'v', 0, "", 1, 0, "xv", 1, 0, 0, 1, nullptr},
        {"old done", "", 'V', 0, "", 1, 0, "V", 0, 0, 0, 1, nullptr},
        {"after old done", "V", 'x', 0, "", 1, 0, "Vx", 1, 0, 0, 1, nullptr},
        {"unknown byte", "", '?', 0, "", 1, 0, "?", 0, 0, 0, 0, nullptr},
        {"inventory page", "", 'x', 1, "", 1, 0, "", 0, 0, 0, 0, NotOnTodo},
        {"statistics page", "", 'x', 2, "", 1, 0, "", 0, 0, 0, 0, NotOnTodo},
        {"past sheet", "", 'x', 0, "DailyTask_2026-12-12.pm2", 1, 0, "", 0, 0, 0, 0, PastSheet},
        {"past sheet, no date test", "", 'x', 0, "DailyTask_2026-12-12.pm2", 0, 0, "x", 1, 0, 0, 0, nullptr},
        {"eight marks", "xxxxxxxx", 'x', 0, "", 1, 0, "xxxxxxxx", 8, 0, 0, 0, FullLine},
        {"eight marks, done", "xxxxxxxv", 'x', 0, "", 1, 0, "xxxxxxxv", 7, 0, 0, 1, FullLine},
        {"done line, No", "xv", '-', 0, "", 1, plat::IdNo, "xv", 1, 0, 0, 1, DoneQuestion},
        {"done line, Yes", "xv", '-', 0, "", 1, plat::IdYes, "x", 1, 0, 0, 0, DoneQuestion},
    };
    startWithTasks({});
    int line = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        a().tally = DayTally{};
        // In these strings a 'v' comes last, so the line is not yet locked while the earlier marks
        // go on and no question interrupts the setup.
        for (char m : r.before) addScore(a(), line, static_cast<unsigned char>(m), 0);
        // The setup calls have already counted their marks, so the tally starts over and is filled
        // by hand. This way the expected numbers don't lean on the code being checked: "xxxxxxxv"
        // gives 7 pomodoros and 1 done.
        a().tally = DayTally{};
        for (char m : r.before) {  // count what is already there, as a loaded sheet would
            DayTally& t = a().tally;
            if (m == 'x') ++t.pomodoroCount;
            if (m == 'v' || m == 'V') ++t.doneCount;
        }
        if (r.page != 0) showPage(a(), r.page);
        a().sheetFileTitle = r.title;
        // Dropped here so that the box count below covers the checked call alone.
        boxes.clear();
        if (r.answer) answers.push_back(r.answer);
        addScore(a(), line, r.mark, r.checkDate);

        EXPECT_EQ(cells(line), r.after);
        EXPECT_EQ(a().tally.pomodoroCount, r.pomo);
        EXPECT_EQ(a().tally.internalCount, r.internal);
        EXPECT_EQ(a().tally.externalCount, r.external);
        EXPECT_EQ(a().tally.doneCount, r.done);
        if (r.box) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, r.box);
            EXPECT_EQ(boxes[0].caption, "Klemmora");
            // This compares pointers, not text. It works because the rows hold the very pointers
            // declared at the top.
            int icon = r.box == DoneQuestion ? plat::MbIconInformation : plat::MbIconWarning;
            EXPECT_EQ(boxes[0].flags & plat::MbIconMask, icon);
            EXPECT_EQ(boxes[0].flags & plat::MbButtonsMask, r.box == DoneQuestion ? plat::MbYesNo : plat::MbOk);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        // The next row's setup needs the To-do page and an empty title again.
        if (r.page != 0) showPage(a(), 0);
        a().sheetFileTitle.clear();
        line = line == 11 ? 13 : line + 1;
    }
}

TEST_F(ScoresTest, EveryMarkIsDrawnInItsCellOnBothPicturesAndCancelErasesIt) {
    startWithTasks({3});
    goToLine(3);
    // The number is the sprite's x in the mark picture, in steps of 28. An unknown byte such as
    // '?' takes the sprite at 0.
    const std::pair<char, int> marks[] = {{'x', 28}, {'\'', 56}, {'-', 112}, {'V', 84}, {'?', 0}};
    int k = 0;
    for (auto [m, spriteX] : marks) {
        addScore(a(), 3, static_cast<unsigned char>(m), 1);
        expectMarkDrawn(3, k++, spriteX);
    }
    // Cancel works on the current line, hence the click on row 3 above. It takes the fifth mark,
    // so cell 4 must be bare paper while its neighbour in cell 3 stays whole.
    command(CmdCancelScore);
    expectLikeSkin(445 + 28 * 4, 55 + 31 * 3, 28, 28);
    expectMarkDrawn(3, 3, 84);
}

TEST_F(ScoresTest, CancelLastScoreUndoesEachCounterAndRefusesAnEmptyLine) {
    startWithTasks({0});
    const std::string marks = "xX'-vV?";
    for (char m : marks) {
        SCOPED_TRACE(std::string(1, m));
        addScore(a(), 0, static_cast<unsigned char>(m), 1);
        // Adding the mark may have set the flag; clearing it ties the check below to the cancel.
        a().sheetModified = false;
        command(CmdCancelScore);
        EXPECT_EQ(a().tally.pomodoroCount + a().tally.internalCount + a().tally.externalCount + a().tally.doneCount, 0);
        EXPECT_EQ(a().todo.scores.count[0], 0);
        EXPECT_EQ(a().todo.scores.cell[0][0], 0);
        EXPECT_TRUE(a().sheetModified);
    }
    // Index 12 is the 13th, as days count from zero and the clock stands at 13 December.
    EXPECT_EQ(a().month.day[12].pomodoroCount, 0);
    command(CmdCancelScore);
    // The boxes were never cleared, so a single one also proves that none of the seven cancels
    // before it, the one for 'v' included, raised a question.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, NoScore);
    EXPECT_EQ(boxes[0].caption, "Klemmora - v1.5.1");
    EXPECT_EQ(boxes[0].flags, plat::MbIconInformation);
}

TEST_F(ScoresTest, DoneMarkStrikesTheTextAndItsRemovalRestoresTheLine) {
    makeWorkFolders();
    startProgram();
    goToLine(2);
    type("Write the report");
    // Text starts at x 60, so the caret's distance from there is the width of the typed text.
    int width = a().view.caretX - 60;
    int y = 31 * 2 + 70;
    command(CmdTaskDone);
    ASSERT_TRUE(isLineDone(a(), 2));
    // The strike runs from the first to the last pixel of the text and stops there; one pixel past
    // the caret position must not be black.
    for (SurfaceRole r : {FocusedPage, DimmedPage}) {
        EXPECT_EQ(plat::pixelAt(surf(a(), 0, r), 60, y), 0x000000u);
        EXPECT_EQ(plat::pixelAt(surf(a(), 0, r), 60 + width - 1, y), 0x000000u);
        EXPECT_NE(plat::pixelAt(surf(a(), 0, r), 60 + width + 1, y), 0x000000u);
    }
    // Typing is ignored on a done line.
    type("!");
    EXPECT_EQ(todoLine(2), "Write the report");

    // Moves the caret away from the end, so that finding it there later can only come from the
    // cancel.
    key(plat::VkHome);
    command(CmdCancelScore);
    EXPECT_FALSE(isLineDone(a(), 2));
    EXPECT_EQ(a().tally.doneCount, 0);
    for (SurfaceRole r : {FocusedPage, DimmedPage})
        for (int x = 60; x < 60 + width; ++x) {
            std::uint32_t px = plat::pixelAt(surf(a(), 0, r), x, y);
            // Black marks the strike here, which holds as long as the letters themselves leave no
            // pure black pixel on this row.
            ASSERT_NE(px, 0x000000u) << x;
        }
    // The caret stands at the end of the redrawn text and typing goes there.
    EXPECT_EQ(a().view.caretX, 60 + width);
    type("!");
    EXPECT_EQ(todoLine(2), "Write the report!");
}

TEST_F(ScoresTest, ButtonOnADoneLineRemovesTheDoneMarkFirstThenAddsOnTheNextPress) {
    startWithTasks({0});
    command(CmdTaskDone);
    // One answer for one question: the first press uses it up, and the second must not ask.
    answers.push_back(plat::IdYes);
    lclick(74, 38);  // "Add a Pomodoro"
    EXPECT_EQ(cells(0), "");
    EXPECT_EQ(a().tally.pomodoroCount, 0);
    lclick(74, 38);
    EXPECT_EQ(cells(0), "x");
    EXPECT_EQ(a().tally.pomodoroCount, 1);
}

TEST_F(ScoresTest, ClearAllScoresEmptiesTheLineButKeepsTheTallyAndTheMonthRecord) {
    startWithTasks({4});
    goToLine(4);
    for (char m : std::string("xx'-")) addScore(a(), 4, static_cast<unsigned char>(m), 1);
    a().sheetModified = false;
    DayTally before = a().tally;
    command(CmdClearScores);
    EXPECT_EQ(a().todo.scores.count[4], 0);
    // Looks at all cells, not just those below the count, since stale bytes past the count would
    // go unseen by cells().
    for (int k = 0; k < CellCount; ++k) EXPECT_EQ(a().todo.scores.cell[4][k], 0);
    EXPECT_EQ(std::memcmp(&a().tally, &before, sizeof before), 0);
    EXPECT_EQ(a().month.day[12].pomodoroCount, 2);
    // Unlike cancelling a single mark, clearing the line leaves the flag as it was.
    EXPECT_FALSE(a().sheetModified);
    // Eight cells of 28 make 224 pixels, so this strip covers the whole row of marks.
    expectLikeSkin(445, 55 + 31 * 4, 225, 31);
    boxes.clear();
    command(CmdClearScores);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, NoScore);
}

TEST_F(ScoresTest, ClearTaskTextEmptiesTheCurrentLineOfTheShownPage) {
    startWithTasks({0});
    addScore(a(), 0, 'x', 1);
    a().sheetModified = false;
    command(CmdClearText);
    EXPECT_EQ(todoLine(0), "");
    EXPECT_EQ(a().todo.lines.lineLength[0], 0);
    EXPECT_EQ(a().view.caretX, 60);
    EXPECT_EQ(cells(0), "x");
    EXPECT_TRUE(a().sheetModified);
    // The strip ends at x 445, where the mark cells begin, so the 'x' that stays on the line is
    // not part of the comparison.
    expectLikeSkin(60, 60, 385, 31);

    showPage(a(), PageInventory);
    type("Backlog item");
    a().sheetModified = false;
    command(CmdClearText);
    EXPECT_EQ(line(0), "");
    EXPECT_EQ(a().inv.lines.lineLength[0], 0);
    EXPECT_EQ(a().view.caretX, 60);
    EXPECT_TRUE(a().sheetModified);

    // With the statistics page shown no line is being edited.
    type("Kept");
    showPage(a(), PageStats);
    command(CmdClearText);
    EXPECT_EQ(std::string(a().inv.lines.lineText[0]), "Kept");
}

// The done question removes the done mark of the line it asked about, also
// when that is the Pomodoro's line and the caret stands elsewhere.
TEST_F(ScoresTest, RemovingTheDoneMarkTakesItFromTheAskedLine) {
    startWithTasks({0, 1});
    key(plat::VkF5);
    command(CmdTaskDone);
    goToLine(1);
    command(CmdPomodoroMark);
    answers.push_back(plat::IdYes);
    ctrl('i');
    EXPECT_EQ(boxes.back().text, DoneQuestion);
    EXPECT_EQ(cells(0), "");
    EXPECT_EQ(cells(1), "x");
    EXPECT_EQ(a().tally.doneCount, 0);
    EXPECT_EQ(a().tally.pomodoroCount, 1);
    EXPECT_EQ(a().view.currentLine, 1);
}

TEST_F(ScoresTest, TheIndicatorIsNeverDrawnOnAnotherPage) {
    startWithTasks({0});
    showPage(a(), PageInventory);
    lclick(74, 38);  // "Add a Pomodoro", refused on this page
    EXPECT_EQ(boxes.back().text, NotOnTodo);
    // The sampled area surrounds the place of the bar, which spans x 450 to 549 on the To-do page.
    for (int x = 440; x < 560; x += 3)
        for (int y = 4; y < 29; y += 2)
            ASSERT_EQ(plat::pixelAt(surf(a(), 1, FocusedPage), x, y), plat::pixelAt(surf(a(), 1, FocusedSkin), x, y));
}

TEST_F(ScoresTest, TodaysSheetIsReadFromTheFileTitle) {
    startWithTasks({});
    struct Row {
        const char* title;
        bool today;
        bool logged;
    };
    // An empty title counts as today's. The numbers are compared by value, so leading zeros and
    // blanks do no harm, and the extension plays no part. A title without three readable numbers
    // is not today's and also leaves a log line; a readable but different date is refused
    // silently.
    const Row rows[] = {
        {"", true, false},
        {"DailyTask_2026-12-13.pm2", true, false},
        {"DailyTask_2026-012-013.pm2", true, false},
        {"DailyTask_ 2026- 12-13.pm1", true, false},
        {"DailyTask_2026-12-12.pm2", false, false},
        {"DailyTask_2025-12-13.pom", false, false},
        {"notes.pm2", false, true},
        {"DailyTask_2026-12.pm2", false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title);
        a().log.lines.clear();
        a().sheetFileTitle = r.title;
        EXPECT_EQ(isTodaysSheet(a()), r.today);
        bool logged = !a().log.lines.empty() && a().log.lines.back() == "Error sscanf";
        EXPECT_EQ(logged, r.logged);
    }
}

TEST_F(ScoresTest, EndsBeforeMidnightByHourMinuteAndLength) {
    startWithTasks({});
    struct Row {
        int hour, minute;
        std::uint32_t length;
        bool before;
    };
    // Ending exactly at midnight is too late: 23:34 plus 25 minutes is 23:59 and passes, 23:35
    // plus 25 is 24:00 and does not. The huge length guards the arithmetic, since as a signed
    // 32-bit number it would be negative and seem to end early.
    const Row rows[] = {{23, 34, 25, true},  {23, 35, 25, false}, {22, 59, 45, true},
                        {0, 5, 45, true},    {23, 15, 45, false}, {23, 14, 45, true},
                        {23, 0, 4000000000u, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.hour) + ":" + std::to_string(r.minute));
        setClock(2026, 12, 13, r.hour, r.minute);
        a().settings.pomtimerminutes = r.length;
        EXPECT_EQ(endsBeforeMidnight(a()), r.before);
    }
}

TEST_F(ScoresTest, BadPomsBarShowsTheAbandonedShareInRed) {
    startWithTasks({0});
    auto red = [&](int x) {
        std::uint32_t px = plat::pixelAt(surf(a(), 0, FocusedPage), x, 6);
        return chan(px, 16) > 150 && chan(px, 8) < 100;
    };
    auto green = [&](int x) {
        std::uint32_t px = plat::pixelAt(surf(a(), 0, FocusedPage), x, 6);
        return chan(px, 8) > chan(px, 16) + 50;
    };
    // With nothing counted yet the share is 0, and the bar is green from end to end.
    EXPECT_EQ(badPomsPercent(a()), 0);
    EXPECT_TRUE(green(450));
    EXPECT_TRUE(green(549));

    for (int i = 0; i < 3; ++i) command(CmdPomodoroMark);
    // Set behind the program's back, so the month copy and the redraw have to be called by hand.
    a().tally.abandonedCount = 1;
    copyTallyToMonth(a());
    refreshBadPomsIndicator(a(), 1);
    // One abandoned out of 1 + 3 is 25 percent. The bar has one pixel per percent, so red covers
    // 450 to 474 and green begins at 475.
    EXPECT_EQ(badPomsPercent(a()), 25);
    EXPECT_TRUE(red(450));
    EXPECT_TRUE(red(474));
    EXPECT_TRUE(green(475));
    EXPECT_TRUE(green(549));
    EXPECT_EQ(plat::pixelAt(surf(a(), 0, FocusedPage), 460, 6), plat::pixelAt(surf(a(), 0, DimmedPage), 460, 6));
    EXPECT_EQ(a().month.day[12].abandonedCount, 1);
    EXPECT_EQ(a().month.day[12].pomodoroCount, 3);
}

// An old sheet opened for a look must not overwrite today's month record;
// today's sheet (or a new one) keeps it equal to the tally.
TEST_F(ScoresTest, OnlyTodaysSheetWritesTodaysMonthRecord) {
    startWithTasks({0});
    command(CmdPomodoroMark);
    command(CmdPomodoroMark);
    ASSERT_EQ(a().month.day[12].pomodoroCount, 2);

    // An old sheet replaces the tally and replays its marks without the date test.
    a().sheetFileTitle = "DailyTask_2026-12-12.pm2";
    a().tally = DayTally{};
    a().tally.abandonedCount = 5;
    // The tally now holds 1 pomodoro and 5 abandoned, both unlike the record's 2 and 0, so a wrong
    // copy would be noticed.
    addScore(a(), 0, 'x', 0);
    copyTallyToMonth(a());
    EXPECT_EQ(a().month.day[12].pomodoroCount, 2);
    EXPECT_EQ(a().month.day[12].abandonedCount, 0);
    // The record of the old sheet's own day, the 12th at index 11, is left alone too.
    EXPECT_EQ(a().month.day[11].pomodoroCount, 0);

    a().sheetFileTitle = "odd name.pm2";
    copyTallyToMonth(a());
    EXPECT_EQ(a().month.day[12].abandonedCount, 0);

    // The tally is unchanged since the refused copies; the title alone now lets the 5 through.
    a().sheetFileTitle = "DailyTask_2026-12-13.pm2";
    copyTallyToMonth(a());
    EXPECT_EQ(a().month.day[12].abandonedCount, 5);
}

// A new skin or font redraws the sheet from the marks it holds: nothing is
// counted again or lost, and every mark stands on the new paper.
TEST_F(ScoresTest, ReskinRedrawsTheMarksWithoutCountingThem) {
    startWithTasks({0, 1});
    addScore(a(), 0, 'x', true);
    addScore(a(), 0, '\'', true);
    addScore(a(), 1, 'v', true);
    a().tally.abandonedCount = 3;
    // Brings the directly set abandoned count into the record, so that the snapshots below hold
    // more than zeros.
    copyTallyToMonth(a());
    const DayTally tally = a().tally;
    const DayTally record = todaysRecord(a());
    const ScoreCells cellsBefore = a().todo.scores;

    applySkinAndFont(a(), "white");

    EXPECT_EQ(std::memcmp(&a().tally, &tally, sizeof tally), 0);
    DayTally after = todaysRecord(a());
    EXPECT_EQ(std::memcmp(&after, &record, sizeof record), 0);
    EXPECT_EQ(std::memcmp(&a().todo.scores, &cellsBefore, sizeof cellsBefore), 0);
    // Redrawing the line that carries a 'v' must not bring up the done question.
    EXPECT_TRUE(boxes.empty());
    // The helper reads the skin surfaces as they are now, so the marks are checked against the new
    // paper.
    expectMarkDrawn(0, 0, 28);
    expectMarkDrawn(0, 1, 56);
    expectMarkDrawn(1, 0, 84);
}
