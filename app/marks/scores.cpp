// SPDX-License-Identifier: GPL-3.0-or-later
// The marks beside each To-do task and the day's counters they feed: the
// commands that ask, call the marks model, copy the counters into today's
// record and then draw.
#include "app/marks/scores.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/files/file_sync.h"
#include "app/state/app.h"
#include "app/state/day_record.h"
#include "app/state/event_log.h"
#include "app/view/pages.h"
#include "app/view/render.h"
#include "app/view/sheet_page.h"
#include "cycle/marks.h"
#include "platform/modal.h"
#include "platform/services.h"
#include "platform/window.h"

namespace {

constexpr const char* NotOnTodoText = "Scores can be added when you are in To-do Sheet.\n\nOperation aborted.";
constexpr const char* PastSheetText =
    "Scores can be added only on tasks of today's To-do list.\nThe current To-do list refers to a day in the "
    "past.\n\nYou may want to:\n- Create a New To-do list or \n- re-Open the one of today (if exists) or \n- Import "
    "a task description list from an old To-do list.\n\nOperation aborted.";
constexpr const char* FullLineText = "No more scores can be added to this task.";
constexpr const char* DoneLineQuestion =
    "This task is marked as done.\nTo change its scores first remove the 'done' score.\nRemove the done score?";
constexpr const char* NoScoreText = "This task has no score.\nOperation aborted.";

void warn(const char* text) { plat::messageBox({text, ProductName, plat::MbIconWarning}); }

// A removed mark's picture goes; a removed done mark also takes the strike
// off the text, and the indicator follows the counters.
void showRemovedMark(App& a, int line, unsigned char mark) {
    if (strikesText(mark)) redrawLineText(a, line);
    if (mark == MarkPomodoro || mark == MarkPomodoroOld || mark == MarkInternal || mark == MarkExternal ||
        strikesText(mark))
        refreshBadPomsIndicator(a, true);
}

// Removes the last mark of a line. The done question of addScore removes the
// mark of the line it was asked about, which need not be the current line.
void cancelLastScoreOn(App& a, int line) {
    int n = a.todo.scores.count[line];
    if (n < 1) {
        plat::messageBox({NoScoreText, MainTitle, plat::MbIconInformation});
        return;
    }
    a.sheetModified = true;
    unsigned char mark = removeLastMark(a.todo.scores, a.tally, line);
    copyTallyToMonth(a);
    showRemovedMark(a, line, mark);
    restoreRect(a, cellX(n - 1), cellY(line), CellSize, CellSize);
}

// Ctrl+I and Ctrl+E during a Pomodoro go to the task being worked on.
int interruptionTarget(const App& a) { return a.timer.inPomodoro ? a.timer.timerLine : a.view.currentLine; }

void addAndRefresh(App& a, int line, unsigned char mark) {
    // A mark made after midnight, outside a Pomodoro, is the new day's.
    if (!a.timer.inPomodoro) followDayChange(a);
    addScore(a, line, mark, true);
    a.sheetModified = true;
    refreshBadPomsIndicator(a, true);
}

}  // namespace

int addScore(App& a, int line, unsigned char mark, bool checkDate) {
    if (line < 0 || line >= LineCount || mark == 0) return -1;
    if (a.view.currentPage != PageTodo) {
        warn(NotOnTodoText);
        return -1;
    }
    if (checkDate && !isTodaysSheet(a)) {
        warn(PastSheetText);
        return -1;
    }
    int k = a.todo.scores.count[line];
    switch (addMark(a.todo.scores, a.tally, line, mark)) {
        case MarkResult::LineFull: warn(FullLineText); return -1;
        case MarkResult::LineDone:
            if (plat::messageBox({DoneLineQuestion, ProductName, plat::MbYesNo | plat::MbIconInformation}) ==
                plat::IdYes)
                cancelLastScoreOn(a, line);
            return -1;
        case MarkResult::Added: break;
    }
    drawMarkOnSheet(a, line, k, mark);
    copyTallyToMonth(a);
    return 0;
}

void addPomodoroMark(App& a) { addAndRefresh(a, a.view.currentLine, MarkPomodoro); }

void addInternalInterruption(App& a) { addAndRefresh(a, interruptionTarget(a), MarkInternal); }

void addInterruptionOnCurrentLine(App& a) {
    if (!a.timer.inPomodoro) followDayChange(a);
    addScore(a, a.view.currentLine, MarkInternal, true);
    a.sheetModified = true;
}

void addExternalInterruption(App& a) { addAndRefresh(a, interruptionTarget(a), MarkExternal); }

void markTaskDone(App& a) {
    if (!a.timer.inPomodoro) followDayChange(a);
    addScore(a, a.view.currentLine, MarkDone, true);
    a.sheetModified = true;
}

void cancelLastScore(App& a) { cancelLastScoreOn(a, a.view.currentLine); }

void clearAllScores(App& a) {
    int line = a.view.currentLine;
    if (a.todo.scores.count[line] < 1) {
        plat::messageBox({NoScoreText, MainTitle, plat::MbIconInformation});
        return;
    }
    std::memset(a.todo.scores.cell[line], 0, CellCount);
    a.todo.scores.count[line] = 0;
    restoreRect(a, CellLeft, cellY(line), ScoreBandWidth, RowHeight);
}

namespace {
constexpr std::size_t CounterBytes = sizeof(DayTally);

}  // namespace

