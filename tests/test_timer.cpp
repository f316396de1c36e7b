// SPDX-License-Identifier: GPL-3.0-or-later
// The Pomodoro countdown driven tick by tick through the dispatcher, its
// breaks, its question, and the floating timer window.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/core/dispatch.h"
#include "app/countdown/timer.h"
#include "app/dialogs/version_check.h"
#include "app/marks/scores.h"
#include "app/state/day_record.h"
#include "app/view/pages.h"
#include "app/view/render.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/surface.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "tests/harness.h"

namespace {

const char* PastSheet =
    "Timer can be started only on tasks of today's To-do list.\nThe current To-do list refers to a day in the "
    "past.\n\nYou may want to:\n- Create a New To-do list or \n- re-Open the one of today (if exists) or \n- Import "
    "a task description list from an old To-do list.\n\nOperation aborted.";
const char* DoneQuestion =
    "The selected task is marked as done.\nTo start the Timer remove the 'done' score first.\n\nDo you want to "
    "remove it now?";

// A short, valid WAV file (8-bit mono silence).
std::string tinyWav() {
    // The samples are unsigned 8-bit, so silence is the midpoint 0x80 and not 0. At 8000 samples a
    // second, 800 bytes last a tenth of a second.
    std::string data(800, '\x80');
    // WAV numbers are little-endian. The bytes are shifted out one by one, low byte first, so the
    // result does not depend on the byte order of the machine.
    auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto le16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 8 + 16 of the format chunk and 8 of
    // the data chunk header make 36, plus the samples. The format fields say PCM, one channel,
    // 8000 samples and 8000 bytes a second, 1 byte per frame, 8 bits.
    return "RIFF" + le32(36 + data.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(8000) + le32(8000) +
           le16(1) + le16(8) + "data" + le32(data.size()) + data;
}

}  // namespace

// Helpers work on the one program instance behind a(). Several of them use ASSERT, which on
// failure leaves the helper but not the calling case, so a case can run on after a failed helper.
class TimerTest : public KlemmoraTest {
protected:
    // The lengths are written after startProgram(), so they stand over whatever the start put into
    // the settings. With the defaults a run lasts 60 ticks and no break follows it.
    void startWith(const std::string& task, int minutes = 1, int breaks = 0) {
        makeWorkFolders();
        startProgram();
        a().settings.pomtimerminutes = minutes;
        a().settings.breaktimerminutes = breaks;
        type(task);
    }
    void tick(int n = 1) {
        // The clock is not moved here, so each event counts as one second of the run. 400 is the
        // identifier that timerActive() and timerInterval() are asked about as well.
        for (int i = 0; i < n; ++i) dispatch(a(), {plat::EventKind::Timer, 400});
    }
    // Ticks until the running Pomodoro or break ends; returns the ticks taken.
    int runOut() {
        // A Pomodoro followed by a break keeps running true, so the loop also watches inPomodoro
        // and stops as soon as it flips, before any tick of the break. The limit of 200000 keeps a
        // countdown that never ends from hanging the program; the longest run accepted here is 99
        // minutes, or 5940 ticks.
        int n = 0;
        bool pomodoro = a().timer.inPomodoro;
        while (a().timer.running && a().timer.inPomodoro == pomodoro && n < 200000) {
            tick();
            ++n;
        }
        return n;
    }
    // One whole Pomodoro on the current line with the given answer.
    void pomodoro(int answer) {
        // The answer is queued after the start has succeeded, so a box opened by F5 itself could
        // not use it up. The last tick of runOut() asks the question and takes it. On return the
        // program is either idle or at the very start of a break.
        key(plat::VkF5);
        ASSERT_TRUE(a().timer.inPomodoro);
        answers.push_back(answer);
        runOut();
    }
    // Turns the marks of a line into text, one character per cell, so that "X" means one completed
    // Pomodoro and an empty string an unmarked line.
    std::string cells(int line) {
        std::string s;
        for (int k = 0; k < a().todo.scores.count[line]; ++k) s += static_cast<char>(a().todo.scores.cell[line][k]);
        return s;
    }
    // The face shows the digit cells of the strip (10 is the blank cell).
    void expectFace(int tensCell, int onesCell) {
        // The face is two cells of 28 by 56 pixels, tens on the left. Cell n of the strip starts
        // at x = 28 * n, so 25 minutes compare with the columns from 56 and from 140. Every third
        // row is sampled.
        for (int y = 0; y < 56; y += 3)
            for (int x = 0; x < 28; ++x) {
                ASSERT_EQ(plat::pixelAt(a().gfx.timerFace, x, y), plat::pixelAt(a().gfx.digitStrip, 28 * tensCell + x, y));
                ASSERT_EQ(plat::pixelAt(a().gfx.timerFace, 28 + x, y),
                          plat::pixelAt(a().gfx.digitStrip, 28 * onesCell + x, y));
            }
    }
    // Forgets the day's marks and counts, so a case starts from a fresh day.
    void clearDay() {
        // The three belong together: the count of completed Pomodoros decides on breaks, the month
        // holds its own copy of the day's counts, and marks left in the cells would slowly fill
        // the line.
        a().tally = DayTally{};
        a().month = MonthStats{};
        a().todo.scores = ScoreCells{};
    }
    std::string tip() { return dispatch(a(), {plat::EventKind::TimerWindowTip}); }
    plat::Point timerWindowPos() {
        // The position is read by closing the window, so this can be called once per window, and a
        // case that still needs the window must not call it.
        plat::Point p{-1, -1};
        plat::closeTimerWindow(&p);
        return p;
    }
};

TEST_F(TimerTest, A25MinutePomodoroCountsTicksMinuteByMinute) {
    startWith("Write report", 25);
    key(plat::VkF5);
    EXPECT_EQ(plat::title(), "25 min     ");
    expectFace(2, 5);
    // The minute shown is a started one: 59 seconds in, 25 is still right, and the 60th tick
    // brings 24. The dots follow the tick number modulo 4, so 59 gives three and 60 gives none.
    tick(59);
    EXPECT_EQ(a().timer.minutesLeft, 25);
    EXPECT_EQ(plat::title(), "25 min ... ");
    tick();
    EXPECT_EQ(plat::title(), "24 min     ");
    expectFace(2, 4);
    const char* dots[] = {"24 min .   ", "24 min ..  ", "24 min ... ", "24 min     "};
    for (const char* d : dots) {
        tick();
        EXPECT_EQ(plat::title(), d);
    }
    // 59 + 1 + 4 = 64 ticks are spent, so this stops at tick 1499, one second before the end. The
    // run must still be going there, with no box open; the next tick ends it.
    tick(1499 - 64);
    EXPECT_TRUE(a().timer.running);
    EXPECT_EQ(a().timer.minutesLeft, 1);
    EXPECT_TRUE(boxes.empty());
    tick();
    EXPECT_FALSE(a().timer.running);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Task: Write report\n\nPomodoro done?");
    EXPECT_EQ(boxes[0].caption, "Time-out elapsed");
    EXPECT_EQ(boxes[0].flags, plat::MbYesNoCancel | plat::MbIconQuestion);
}

TEST_F(TimerTest, APomodoroRunsWithItsWindowCursorAndLogLine) {
    startWith("Write report");
    key(plat::VkF5);
    EXPECT_TRUE(a().timer.running && a().timer.inPomodoro);
    EXPECT_EQ(a().timer.timerLine, 0);
    EXPECT_TRUE(plat::timerActive(400));
    EXPECT_TRUE(a().timer.everCreated);
    EXPECT_TRUE(plat::timerWindowOpen());
    EXPECT_EQ(plat::timerWindowTitle(), "Timer on: Write report");
    EXPECT_EQ(plat::cursor(), plat::Cursor::AppStarting);
    EXPECT_EQ(a().tally.dayUsed, 1);
    // The days are counted from 0, so day[12] is the 13th. Starting a run already marks the day as
    // used, before any Pomodoro is completed.
    EXPECT_EQ(a().month.day[12].dayUsed, 1);
    EXPECT_EQ(a().log.lines.back(), "Start Timer");
    // Minutes below 10: a blank tens cell and a blank before the digit.
    EXPECT_EQ(plat::title(), " 1 min     ");
    expectFace(10, 1);

    // A second F5 during a run is turned down with a log line alone. No box opens, so the running
    // countdown is not held up by a question.
    key(plat::VkF5);
    EXPECT_EQ(a().log.lines.back(), "Timer already running!");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(a().timer.minutesLeft, 1);
}

// The answers accumulate on the same task, one Pomodoro after the other.
TEST_F(TimerTest, TheAnswerIsRecordedAsMarkAbandonedOrNothing) {
    startWith("Write report");
    struct Row {
        int answer;
        const char* cells;
        int pomo, abandoned;
        bool modified;
    };
    // The counts are running totals over the rows. Yes adds a mark and a Pomodoro, No raises the
    // abandoned count without a mark yet still makes the sheet modified, and Cancel leaves
    // everything as it was.
    const Row rows[] = {{plat::IdYes, "X", 1, 0, true},
                        {plat::IdNo, "X", 1, 1, true},
                        {plat::IdCancel, "X", 1, 1, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.answer);
        // Cleared before each run, since the Yes of the first row would otherwise leave it set and
        // the Cancel row could not show that nothing changed.
        a().sheetModified = false;
        pomodoro(r.answer);
        EXPECT_EQ(cells(0), r.cells);
        EXPECT_EQ(a().tally.pomodoroCount, r.pomo);
        EXPECT_EQ(a().tally.abandonedCount, r.abandoned);
        EXPECT_EQ(a().sheetModified, r.modified);
        EXPECT_EQ(a().month.day[12].abandonedCount, r.abandoned);
        EXPECT_FALSE(a().timer.running);
        // -1 means that no line owns the timer. A valid line number starts at 0, so 0 could not
        // serve for this.
        EXPECT_EQ(a().timer.timerLine, -1);
        EXPECT_EQ(plat::title(), "Klemmora - v1.5.1");
        EXPECT_EQ(plat::cursor(), plat::Cursor::Arrow);
        EXPECT_FALSE(plat::timerWindowOpen());
    }
}

TEST_F(TimerTest, TheMarkGoesToTheTimerLineWhereverTheCaretWent) {
    startWith("First task");
    key(plat::VkF5);
    key(plat::VkDown);
    type("Second task");
    showPage(a(), PageInventory);
    answers.push_back(plat::IdYes);
    runOut();
    EXPECT_EQ(a().view.currentPage, PageTodo);
    EXPECT_EQ(cells(0), "X");
    EXPECT_EQ(cells(1), "");
    EXPECT_EQ(boxes.back().text, "Task: First task\n\nPomodoro done?");
}

TEST_F(TimerTest, BreaksFollowTheCountedPomodoros) {
    struct Row {
        const char* name;
        int breakSetting;
        int answers[4];
        int breaks[4];  // minutes of the break after each Pomodoro, 0 for none
    };
    // A break depends on the day's count and not on the last answer. In the second row the first
    // No leaves the count at 0 and brings no break, Yes makes it 1, and the No and Cancel after it
    // still get 5 minutes because the count stays at 1. The fourth completed Pomodoro brings 15
    // instead of 5, and a setting of 0 turns breaks off.
    const Row rows[] = {
        {"every 4th is long", 5, {plat::IdYes, plat::IdYes, plat::IdYes, plat::IdYes}, {5, 5, 5, 15}},
        {"none before a counted one", 5, {plat::IdNo, plat::IdYes, plat::IdNo, plat::IdCancel}, {0, 5, 5, 5}},
        {"breaks off", 0, {plat::IdYes, plat::IdYes, plat::IdYes, plat::IdYes}, {0, 0, 0, 0}},
    };
    startWith("Write report");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        a().settings.breaktimerminutes = r.breakSetting;
        // The count must start at 0 in each row. Carried over, the four Pomodoros of the first row
        // would give the second one a break after its first No.
        clearDay();
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i + 1);
            pomodoro(r.answers[i]);
            if (r.breaks[i] == 0) {
                EXPECT_FALSE(a().timer.running);
                EXPECT_FALSE(plat::timerWindowOpen());
                continue;
            }
            ASSERT_TRUE(a().timer.running);
            EXPECT_FALSE(a().timer.inPomodoro);
            EXPECT_EQ(a().timer.minutesLeft, r.breaks[i]);
            EXPECT_EQ(plat::timerWindowTitle(), "*Break-time*");
            // A break starts under the plain program title; its own title appears with the first
            // tick.
            EXPECT_EQ(plat::title(), "Klemmora - v1.5.1");
            tick();
            char title[32];
            std::snprintf(title, sizeof title, "*Break* %2d min .   ", r.breaks[i]);
            EXPECT_EQ(plat::title(), title);
            // Drops the question of the Pomodoro before it, so that the single box expected below
            // is the one that ends the break.
            boxes.clear();
            // One tick was already spent on the title, so it is added back: 299 + 1 = 300 for a
            // break of 5 minutes, 899 + 1 = 900 for one of 15.
            EXPECT_EQ(runOut() + 1, r.breaks[i] * 60);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, "It's time to start a new Pomodoro!");
            EXPECT_EQ(boxes[0].caption, "Klemmora - v1.5.1");
            EXPECT_EQ(boxes[0].flags, plat::MbIconInformation);
            EXPECT_FALSE(plat::timerWindowOpen());
            EXPECT_EQ(plat::title(), "Klemmora - v1.5.1");
        }
    }
}

TEST_F(TimerTest, StoppingAPomodoroCountsItAbandonedButStoppingABreakDoesNot) {
    startWith("Write report", 1, 5);
    key(plat::VkF5);
    tick(3);
    int markerY = 55;
    key(plat::VkF6);
    EXPECT_FALSE(a().timer.running);
    EXPECT_FALSE(a().timer.inPomodoro);
    EXPECT_FALSE(plat::timerActive(400));
    EXPECT_EQ(a().tally.abandonedCount, 1);
    // One abandoned run and no completed one make 100 percent, so the bar has to be red up to its
    // last pixels. The pixel value carries red in bits 16 to 23 and green in bits 8 to 15.
    EXPECT_EQ(badPomsPercent(a()), 100);
    std::uint32_t barEnd = plat::pixelAt(surf(a(), 0, FocusedPage), 549, 6);
    EXPECT_GT((barEnd >> 16) & 0xFF, (barEnd >> 8) & 0xFF);  // red to its right end
    EXPECT_EQ(plat::title(), "Klemmora - v1.5.1");
    EXPECT_EQ(plat::cursor(), plat::Cursor::Arrow);
    EXPECT_FALSE(plat::timerWindowOpen());
    // The marker is erased by putting the page's background back. The skin surface holds that
    // background without any marker, so equal pixels across the marker's width mean that nothing
    // of it is left.
    for (int x = 1; x < 8; ++x)
        EXPECT_EQ(plat::pixelAt(surf(a(), 0, FocusedPage), x, markerY + 10),
                  plat::pixelAt(surf(a(), 0, FocusedSkin), x, markerY + 10));
    EXPECT_TRUE(boxes.empty());

    // The count is still 1 after the break is stopped, which shows that the stop looks at
    // inPomodoro and does not count every F6 during a countdown.
    pomodoro(plat::IdYes);
    ASSERT_TRUE(a().timer.running);
    ASSERT_FALSE(a().timer.inPomodoro);
    key(plat::VkF6);
    EXPECT_FALSE(a().timer.running);
    EXPECT_EQ(a().tally.abandonedCount, 1);
    EXPECT_FALSE(plat::timerWindowOpen());
}

TEST_F(TimerTest, F6InTheTimerWindowStopsLikeF6InTheMainWindow) {
    startWith("Write report");
    key(plat::VkF5);
    // The timer window passes its keys on as events of their own. F5 changes nothing there during
    // a run, while F6 has the full effect of a stop, abandoned count included.
    dispatch(a(), {plat::EventKind::TimerWindowKey, plat::VkF5});
    EXPECT_TRUE(a().timer.running);
    dispatch(a(), {plat::EventKind::TimerWindowKey, plat::VkF6});
    EXPECT_FALSE(a().timer.running);
    EXPECT_EQ(a().tally.abandonedCount, 1);
    EXPECT_FALSE(plat::timerWindowOpen());

    // While the end-of-run question is open the window is still there, but
    // the countdown no longer runs: F6 in it does nothing.
    key(plat::VkF5);
    // Replaces the harness's box handler, so it has to record the box itself. It sends F6 from
    // inside the question, while the dispatch of the last tick has not returned yet. If the run
    // were still marked as running at that point, the stop would raise the abandoned count to 2
    // and the Yes would come on top of it.
    user.messageBox = [this](const plat::MessageBoxSpec& s) {
        boxes.push_back(s);
        dispatch(a(), {plat::EventKind::TimerWindowKey, plat::VkF6});
        return int(plat::IdYes);
    };
    runOut();
    EXPECT_EQ(a().tally.pomodoroCount, 1);
    EXPECT_EQ(a().tally.abandonedCount, 1);
}

TEST_F(TimerTest, TheMarkerBesideTheTaskBlinksAndIsErasedAtTheEnd) {
    // Row 0 is left empty and the task goes on a lower row, so a marker drawn at a fixed place
    // would be noticed.
    startWith("", 1);
    key(plat::VkDown);
    type("Third row task");
    key(plat::VkDown);
    key(plat::VkUp);
    int line = a().view.currentLine;
    // Rows are 31 pixels high and the marker of row 0 starts at y = 55, so row 1 has it at 86.
    int y = 55 + 31 * line;
    key(plat::VkF5);
    for (int round = 0; round < 2; ++round) {
        tick();
        // The phase picks one of the frames stacked in the marker strip, 21 pixels apart. It flips
        // with each tick, so two rounds see both frames.
        int frame = a().timer.blinkPhase;
        // The page is kept in a focused and a dimmed version. Both must carry the marker, or it
        // would vanish when the window changes between the two.
        for (SurfaceRole r : {FocusedPage, DimmedPage})
            for (int dy = 0; dy < 21; dy += 5)
                for (int dx = 0; dx < 7; ++dx)
                    ASSERT_EQ(plat::pixelAt(surf(a(), 0, r), 1 + dx, y + dy),
                              plat::pixelAt(a().gfx.markerStrip, dx, 21 * frame + dy));
    }
    answers.push_back(plat::IdCancel);
    runOut();
    for (int dy = 0; dy < 21; dy += 5)
        for (int dx = 0; dx < 7; ++dx)
            ASSERT_EQ(plat::pixelAt(surf(a(), 0, FocusedPage), 1 + dx, y + dy),
                      plat::pixelAt(surf(a(), 0, FocusedSkin), 1 + dx, y + dy));
}

// A Pomodoro that runs over midnight is the day's it started on: Yes puts
// its mark on that day's sheet and counts it in that day's record, whether
// it was due to end before midnight or after it (then it would otherwise
// count nowhere).
TEST_F(TimerTest, YesAfterMidnightCountsIntoTheDayTheRunStartedOn) {
    startWith("Late task", 25);
    for (int minute : {34, 35, 59}) {
        SCOPED_TRACE(minute);
        setClock(2026, 12, 13, 23, minute);
        clearDay();
        a().sheetFileTitle = "DailyTask_2026-12-13.pm2";
        boxes.clear();
        key(plat::VkF5);
        ASSERT_TRUE(a().timer.running);
        tick(1499);
        setClock(2026, 12, 14, 0, 25);
        answers.push_back(plat::IdYes);
        tick();
        EXPECT_EQ(cells(0), "X");
        EXPECT_EQ(a().tally.pomodoroCount, 1);
        EXPECT_EQ(a().month.day[12].pomodoroCount, 1);
        EXPECT_EQ(a().month.day[13].pomodoroCount, 0);
        EXPECT_EQ(boxes.back().text, "Task: Late task\n\nPomodoro done?");
    }
}

TEST_F(TimerTest, StartRequestsAreRefusedInOrder) {
    startWith("Write report");
    struct Row {
        const char* name;
        std::function<void()> setUp;
        const char* text;
        const char* caption;
        int flags;
    };
    const Row rows[] = {
        {"inventory page", [&] { showPage(a(), PageInventory); },
         "You can start the Timer\nwhen you are in To-do Sheet.\n\nOperation aborted.", "Klemmora - v1.5.1",
         plat::MbIconWarning},
        {"statistics page", [&] { showPage(a(), PageStats); },
         "You can start the Timer\nwhen you are in To-do Sheet.\n\nOperation aborted.", "Klemmora - v1.5.1",
         plat::MbIconWarning},
        {"empty line", [&] { key(plat::VkDown); },
         "Timer can not be started on tasks with no description.\nOperation aborted.", "Klemmora", plat::MbIconWarning},
        {"past sheet", [&] { a().sheetFileTitle = "DailyTask_2026-12-12.pm2"; }, PastSheet, "Klemmora",
         plat::MbIconWarning},
        {"done line, No", [&] { command(CmdTaskDone); answers.push_back(plat::IdNo); }, DoneQuestion, "Klemmora",
         plat::MbYesNo | plat::MbIconInformation},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Undoes what the row before changed: the page, the caret and the sheet's title. The click
        // at y = 70 falls into row 0, which reaches from 55 to 85.
        showPage(a(), PageTodo);
        lclick(100, 70);
        a().sheetFileTitle.clear();
        r.setUp();
        // Cleared after the set-up, so a box opened by the preparation itself does not count.
        boxes.clear();
        key(plat::VkF5);
        EXPECT_FALSE(a().timer.running);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, r.text);
        EXPECT_EQ(boxes[0].caption, r.caption);
        EXPECT_EQ(boxes[0].flags, r.flags);
    }
    EXPECT_TRUE(isLineDone(a(), 0));
    // Yes removes the done mark but does not go on to start the timer; that takes another F5.
    answers.push_back(plat::IdYes);
    key(plat::VkF5);
    EXPECT_FALSE(a().timer.running);
    EXPECT_FALSE(isLineDone(a(), 0));
    EXPECT_EQ(cells(0), "");
}

TEST_F(TimerTest, TooltipShowsTheDayCountsAndTheTasksFirstCharacters) {
    std::string longTask = "Prepare the quarterly report for the board meeting";  // 50 characters
    ASSERT_EQ(longTask.size(), 50u);
    startWith(longTask);
    command(CmdPomodoroMark);
    command(CmdPomodoroMark);
    ctrl('i');
    ctrl('e');
    ctrl('e');
    // Set directly to a value unlike the others, so that swapped counts in the text would show.
    // The interruptions are 1 internal and 2 external, shown as their sum 3.
    a().tally.abandonedCount = 4;
    key(plat::VkF5);
    EXPECT_EQ(plat::timerWindowTitle(), "Timer on: " + longTask);
    // A task is cut to 36 characters and the two dots are added in any case, even to a short one
    // such as "abc". With three-digit counts this form has 37 characters before the task and 40
    // for it, 77 in all, which leaves 2 to the limit.
    EXPECT_EQ(tip(), "Pomo: \t2\rAband: \t4\rInterr: \t3\r\r'" + longTask.substr(0, 36) + "..'");
    key(plat::VkF6);

    key(plat::VkDown);
    type("abc");
    key(plat::VkF5);
    EXPECT_EQ(tip(), "Pomo: \t2\rAband: \t5\rInterr: \t3\r\r'abc..'");
    key(plat::VkF6);

    a().settings.breaktimerminutes = 5;
    pomodoro(plat::IdYes);
    ASSERT_TRUE(a().timer.running);
    EXPECT_EQ(tip(), "Pomo: \t3\rAband: \t6\rInterr: \t3\r\r~ Break ~");
    // The biggest counts still fit the tooltip's 79 characters.
    a().tally.pomodoroCount = a().tally.abandonedCount = a().tally.internalCount = a().tally.externalCount = 255;
    EXPECT_LE(tip().size(), 79u);
}

TEST_F(TimerTest, TheWindowPositionIsKeptAcrossASystemCloseAndARestart) {
    startWith("Write report", 1, 5);
    a().settings.tmrwndx = 40;
    a().settings.tmrwndy = 30;
    key(plat::VkF5);
    // The user dragged the window, then the window system closed it.
    plat::closeTimerWindow(nullptr);
    // The last two numbers are the place the window had when it was closed. As the window is gone
    // by then, the event is what brings the position to the settings. The countdown goes on
    // without a window.
    dispatch(a(), {plat::EventKind::TimerWindowClosed, 0, 0, 300, 200});
    EXPECT_TRUE(a().timer.running);
    EXPECT_EQ(a().settings.tmrwndx, 300u);
    EXPECT_EQ(a().settings.tmrwndy, 200u);
    answers.push_back(plat::IdYes);
    runOut();
    ASSERT_TRUE(plat::timerWindowOpen());  // the break's window
    // Forget the position: only the window itself can give it back on closing.
    a().settings.tmrwndx = a().settings.tmrwndy = 0;
    // Stopping the break closes its window and stores where it stood. The settings were set to 0
    // just before, so 300 and 200 can only come from the window, which must therefore have opened
    // at the stored place.
    key(plat::VkF6);
    EXPECT_EQ(a().settings.tmrwndx, 300u);
    EXPECT_EQ(a().settings.tmrwndy, 200u);

    restartProgram();
    EXPECT_EQ(a().settings.tmrwndx, 300u);
    EXPECT_EQ(a().settings.tmrwndy, 200u);
    a().settings.pomtimerminutes = 1;
    lclick(100, 70);
    type("Write report");
    key(plat::VkF5);
    plat::Point p = timerWindowPos();
    EXPECT_EQ(p.x, 300);
    EXPECT_EQ(p.y, 200);
}

TEST_F(TimerTest, LengthsStoredByHandStillEndOrStopAndStayOnTheDigitStrip) {
    // A length of 0 still starts a run; its first tick ends it and asks the question, so the
    // countdown cannot pass below 0.
    startWith("Write report", 0);
    key(plat::VkF5);
    EXPECT_EQ(plat::title(), " 0 min     ");
    tick();
    EXPECT_FALSE(a().timer.inPomodoro);
    EXPECT_EQ(boxes.size(), 1u);

    // The value is above 2147483647 and would turn negative in a signed 32-bit number. The run is
    // limited to 99 minutes, the most that two digit cells can show, and counts down normally from
    // there.
    a().settings.pomtimerminutes = 4000000000u;
    key(plat::VkF5);
    EXPECT_EQ(a().timer.minutesLeft, 99);
    EXPECT_EQ(plat::title(), "99 min     ");
    expectFace(9, 9);
    tick(120);
    EXPECT_EQ(plat::title(), "97 min     ");
    key(plat::VkF6);
    EXPECT_FALSE(a().timer.running);

    a().settings.pomtimerminutes = 1;
    a().settings.breaktimerminutes = 4000000000u;
    // Makes the next Pomodoro the first of the day, so the break tested is the ordinary one with
    // the stored length and not the long one. It is limited to 99 as well.
    a().tally.pomodoroCount = 0;
    pomodoro(plat::IdYes);
    EXPECT_EQ(a().timer.minutesLeft, 99);
    key(plat::VkF6);
}

TEST_F(TimerTest, AnEmptiedTaskOrAFullLineAtTheEndIsHandled) {
    startWith("Write report");
    key(plat::VkF5);
    // The description is taken from the line when the run ends, not remembered from the start, so
    // clearing it changes the question. The mark is still added to the line.
    command(CmdClearText);
    answers.push_back(plat::IdYes);
    runOut();
    EXPECT_EQ(boxes[0].text, "Task: (no description)\n\nPomodoro done?");
    EXPECT_EQ(cells(0), "X");

    type("Busy task");
    // Seven interruptions join the X already there and fill the 8 cells of the line. The Yes below
    // is then answered with a second box, and the day's count stays at 1, so count and marks do
    // not drift apart.
    for (int i = 0; i < 7; ++i) command(CmdInterruption);
    ASSERT_EQ(a().todo.scores.count[0], 8);
    boxes.clear();
    pomodoro(plat::IdYes);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "No more scores can be added to this task.");
    EXPECT_EQ(a().tally.pomodoroCount, 1);
    EXPECT_EQ(a().todo.scores.count[0], 8);
}

TEST_F(TimerTest, SoundsFollowTheSwitchesAndAMissingFileIsSilent) {
    startWith("Write report");
    a().settings.playticking = true;
    a().settings.playalarm = true;
    key(plat::VkF5);
    EXPECT_EQ(plat::soundPlaying(), "");  // no sound files: silent, no message
    answers.push_back(plat::IdCancel);
    runOut();
    EXPECT_EQ(boxes.size(), 1u);

    writeBytes(path("sound/ding.wav"), tinyWav());
    writeBytes(path("sound/ringin.wav"), tinyWav());
    // Both file names are compared as full paths under this directory.
    plat::setCurrentDir(root);  // the sounds are the working directory's, wherever the process stands
    key(plat::VkF5);
    EXPECT_EQ(plat::soundPlaying(), path("sound/ding.wav"));
    answers.push_back(plat::IdCancel);
    runOut();
    EXPECT_EQ(plat::soundPlaying(), path("sound/ringin.wav"));
    // A stop silences the ticking and does not play the alarm, which belongs to a run that reached
    // its end.
    key(plat::VkF5);
    key(plat::VkF6);
    EXPECT_EQ(plat::soundPlaying(), "");

    // The files exist by now, so silence from here on comes from the switches and not from a
    // missing file.
    a().settings.playticking = false;
    a().settings.playalarm = false;
    key(plat::VkF5);
    EXPECT_EQ(plat::soundPlaying(), "");
    answers.push_back(plat::IdCancel);
    runOut();
    EXPECT_EQ(plat::soundPlaying(), "");
}

// A pipe, a folder or a file far larger than any sound in a sound's place is
// not played, and the log says why; the end of the Pomodoro asks as always.
TEST_F(TimerTest, ASoundThatIsNoPlainFileOrTooLargeIsNotPlayed) {
    namespace fs = std::filesystem;
    startWith("Write report");
    a().settings.playticking = true;
    a().settings.playalarm = true;
    fs::create_directories(path("sound/ding.wav"));
    writeBytes(path("sound/ringin.wav"), "");
    fs::resize_file(path("sound/ringin.wav"), 9 * 1024 * 1024);
    key(plat::VkF5);
    EXPECT_EQ(plat::soundPlaying(), "");
    answers.push_back(plat::IdCancel);
    runOut();
    EXPECT_EQ(plat::soundPlaying(), "");
    EXPECT_EQ(boxes.size(), 1u);
    auto logged = [&](const std::string& text) {
        return std::count(a().log.lines.begin(), a().log.lines.end(), text) == 1;
    };
    EXPECT_TRUE(logged("Sound not played: " + path("sound/ringin.wav") + ": larger than 8 MB"));
    EXPECT_TRUE(logged("Sound not played: " + path("sound/ding.wav") + ": Is a directory")) << a().log.lines.back();
}

TEST_F(TimerTest, AStopHandsOverToTheDueUpdateCheck) {
    plat::storeWriteString("updatesite", "http://127.0.0.1:1");
    startWith("Write report");
    key(plat::VkF5);
    a().update.updateCheckDue = true;
    key(plat::VkF6);
    EXPECT_TRUE(plat::noticeWindowOpen());
    joinVersionCheck(a());
}

// ---- the countdown follows the clock ----------------------------------------

class ClockTest : public TimerTest {
protected:
    // One tick of the window timer, `ms` after the one before.
    void tickAfter(long long ms) {
        // The time must move first, since the countdown reads the clock while it handles the tick.
        passTime(ms);
        tick();
    }
    // Ticks with the given spacing until the running Pomodoro or break ends;
    // returns the ticks taken and adds the clock time to `ms`.
    int runOutEvery(const std::vector<long long>& spacing, long long& ms) {
        // The spacing is repeated from its start as often as needed and must not be empty, as its
        // size is a divisor below. ms is added to and not reset, so the caller sets it to 0 first.
        int n = 0;
        bool pomodoro = a().timer.inPomodoro;
        while (a().timer.running && a().timer.inPomodoro == pomodoro && n < 200000) {
            long long step = spacing[n % spacing.size()];
            tickAfter(step);
            ms += step;
            ++n;
        }
        return n;
    }
};

// Ticks that come once a second, exactly or a little late, show what
// counting ticks shows: every title from the start of a Pomodoro to the end
// of its break, and the tick the question comes on.
TEST_F(ClockTest, TicksOnTheSecondShowWhatCountingTicksShows) {
    struct Row {
        const char* name;
        std::vector<long long> spacing;  // clock time before each tick; empty: the clock stands still
    };
    // The late row adds up to 1450, 2050, 3950, 4000, 5300 and 6000 ms. Cut to whole seconds that
    // is 1, 2, 3, 4, 5 and 6, the same as the number of the tick, so lateness below a second must
    // not show.
    const Row rows[] = {
        {"clock standing still", {}},
        {"exactly once a second", {1000}},
        {"late within their second", {1450, 600, 1900, 50, 1300, 700}},
    };
    std::vector<std::string> first;
    startWith("Write report", 2, 1);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        clearDay();
        key(plat::VkF5);
        std::vector<std::string> titles{plat::title()};
        answers.push_back(plat::IdYes);
        for (int n = 0; a().timer.running && n < 400; ++n) {
            if (!r.spacing.empty()) passTime(r.spacing[n % r.spacing.size()]);
            tick();
            // A box is noted in the title of its tick, so the comparison also catches a question
            // that comes one tick early or late.
            titles.push_back(plat::title() + (boxes.empty() ? "" : " +box"));
            boxes.clear();
        }
        // One title at the start, 120 for the Pomodoro of 2 minutes and 60 for the break. The
        // first row then serves as the model for the others.
        ASSERT_EQ(titles.size(), 1u + 120 + 60);
        if (first.empty()) first = titles;
        EXPECT_EQ(titles, first);
    }
}

TEST_F(ClockTest, ASuspendInTheMiddleOfAPomodoroCostsNoTimeAndReplaysNothing) {
    startWith("Write report", 25);
    key(plat::VkF5);
    for (int i = 0; i < 300; ++i) tickAfter(1000);
    EXPECT_EQ(plat::title(), "20 min     ");
    int phase = a().timer.blinkPhase;

    passTime(10 * 60 * 1000);  // asleep, no ticks
    // 300 + 600 + 1 = 901 seconds have passed. That is 15 full minutes, so 10 are shown, and 901
    // modulo 4 gives one dot. 599 of the 1500 seconds are left for the rest of the run.
    tickAfter(1000);
    EXPECT_EQ(plat::title(), "10 min .   ");
    expectFace(1, 0);
    EXPECT_EQ(a().timer.blinkPhase, phase ^ 1);  // one blink step, not 601
    EXPECT_TRUE(boxes.empty());

    // The rest of the run lasts what is left of its 25 minutes.
    answers.push_back(plat::IdYes);
    long long ms = 0;
    EXPECT_EQ(runOutEvery({1000}, ms), 599);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Task: Write report\n\nPomodoro done?");
    EXPECT_EQ(cells(0), "X");
}

// The Pomodoro runs out while the machine sleeps: the first tick after the
// wake-up ends it once, with its sound and question; the break then has its
// whole length from the answer on, and runs out asleep in its turn.
TEST_F(ClockTest, RunsThatEndDuringASuspendEndOnTheFirstTickAfterIt) {
    startWith("Write report", 25, 5);
    writeBytes(path("sound/ding.wav"), tinyWav());
    writeBytes(path("sound/ringin.wav"), tinyWav());
    a().settings.playticking = true;
    a().settings.playalarm = true;
    key(plat::VkF5);
    for (int i = 0; i < 600; ++i) tickAfter(1000);
    EXPECT_EQ(plat::title(), "15 min     ");

    passTime(3LL * 60 * 60 * 1000);
    EXPECT_TRUE(boxes.empty());
    answers.push_back(plat::IdYes);
    // The end is worked out when a tick arrives, so the three hours alone open no box. This one
    // tick ends the run once, however far it is overdue.
    tickAfter(400);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Task: Write report\n\nPomodoro done?");
    EXPECT_EQ(boxes[0].caption, "Time-out elapsed");
    EXPECT_EQ(plat::soundPlaying(), path("sound/ringin.wav"));
    EXPECT_EQ(cells(0), "X");
    EXPECT_EQ(a().tally.pomodoroCount, 1);
    EXPECT_EQ(a().month.day[12].pomodoroCount, 1);

    ASSERT_TRUE(a().timer.running);
    EXPECT_FALSE(a().timer.inPomodoro);
    EXPECT_EQ(plat::title(), "Klemmora - v1.5.1");
    // The break counts from the answer. Had it counted from the planned end of the Pomodoro, the
    // three hours would have used it up already.
    tickAfter(1000);
    EXPECT_EQ(plat::title(), "*Break*  5 min .   ");
    for (int i = 0; i < 119; ++i) tickAfter(1000);
    EXPECT_EQ(plat::title(), "*Break*  3 min     ");

    passTime(20 * 60 * 1000);
    tickAfter(1000);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "It's time to start a new Pomodoro!");
    EXPECT_FALSE(a().timer.running);
    EXPECT_FALSE(plat::timerWindowOpen());
    EXPECT_EQ(plat::title(), "Klemmora - v1.5.1");
    EXPECT_EQ(a().tally.pomodoroCount, 1);
    EXPECT_EQ(a().tally.abandonedCount, 0);
}

// A loaded machine delivers its ticks late: the run still ends when the
// clock says its minutes are over, on the first tick from then on.
TEST_F(ClockTest, LateTicksOfALoadedMachineEndTheRunOnTheClock) {
    struct Row {
        const char* name;
        std::vector<long long> spacing;
        int ticks;
    };
    // 1154 ticks of 1.3 s reach 1500.2 s, the first total past 25 minutes. A burst is 3 ticks in 6
    // s, so 250 bursts make 750 ticks, and 50 ticks of 30 s also end exactly on 1500 s.
    const Row rows[] = {
        {"every 1.3 s", {1300}, 1154},     // 1153 x 1.3 s = 1498.9 s
        {"in bursts", {1000, 1000, 4000}, 750},
        {"half a minute apart", {30000}, 50},
    };
    startWith("Write report", 25);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        boxes.clear();
        answers.push_back(plat::IdCancel);
        key(plat::VkF5);
        long long ms = 0;
        int shownBefore = 25;
        std::vector<long long> spacing = r.spacing;
        int n = 0;
        while (a().timer.inPomodoro && n < 5000) {
            tickAfter(spacing[n % spacing.size()]);
            ms += spacing[n % spacing.size()];
            ++n;
            EXPECT_LE(a().timer.minutesLeft, shownBefore);
            shownBefore = a().timer.minutesLeft;
            // Checked only during the run, as the last tick has already ended it. The division
            // drops the fraction: 46 ticks of 1.3 s are 59.8 s and still show 25, the 47th makes
            // 61.1 s and shows 24.
            if (a().timer.inPomodoro) {
                EXPECT_EQ(a().timer.minutesLeft, 25 - ms / 60000) << "after " << ms << " ms";
            }
        }
        EXPECT_EQ(n, r.ticks);
        EXPECT_GE(ms, 1500 * 1000);
        EXPECT_EQ(boxes.size(), 1u);
    }
}

TEST_F(ClockTest, AJumpOfTheWallClockChangesNothing) {
    startWith("Write report", 25);
    key(plat::VkF5);
    for (int i = 0; i < 100; ++i) tickAfter(1000);
    // setClock() changes the time of day, passTime() the steady time that the countdown follows.
    // After the jump the run stands at 101 seconds, which gives 24 minutes and one dot.
    setClock(2026, 12, 13, 16, 40);  // set forward by hours
    tickAfter(1000);
    EXPECT_EQ(plat::title(), "24 min .   ");
    for (int i = 0; i < 500; ++i) tickAfter(1000);
    setClock(2026, 12, 13, 6, 5);  // and back
    tickAfter(1000);
    EXPECT_EQ(plat::title(), "15 min ..  ");
    answers.push_back(plat::IdYes);
    // 100 + 1 + 500 + 1 + 897 = 1499 seconds, so the question is still one tick away in spite of
    // both jumps.
    for (int i = 0; i < 897; ++i) tickAfter(1000);
    EXPECT_TRUE(boxes.empty());
    tickAfter(1000);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(cells(0), "X");
}

// Through the real window timer: a tick that comes late is followed by the
// next one when the clock reaches the run's next second, not a whole second
// later, so lateness never piles up.
TEST_F(ClockTest, TheWindowTimerIsSetForTheRunsNextSecond) {
    startWith("Write report", 25);
    key(plat::VkF5);
    EXPECT_EQ(plat::timerInterval(400), 1000);
    // At 1.999 s one whole second has passed, hence one dot, and 1 ms is missing to the next. The
    // timer is set to that 1 ms; with a fixed second the following tick would come at 2.999 s.
    passTime(1999);
    tick();
    ASSERT_EQ(plat::title(), "25 min .   ");
    EXPECT_EQ(plat::timerInterval(400), 1);
    passTime(1);  // the run's second second is reached
    // From here the real window timer has to fire, which takes real time that the moved clock does
    // not provide. The limit of 10 seconds ends the loop if it never does.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (plat::title() == "25 min .   " && std::chrono::steady_clock::now() < giveUp) plat::processEvents();
    EXPECT_EQ(plat::title(), "25 min ..  ");
    EXPECT_TRUE(plat::timerActive(400));
    EXPECT_EQ(plat::timerInterval(400), 1000);
}
