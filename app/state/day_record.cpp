// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/state/day_record.h"

#include "app/state/event_log.h"
#include "cycle/month_record.h"
#include "storage/daily_task_name.h"

bool isTodaysSheet(App& a) {
    if (a.sheetFileTitle.empty()) return true;
    int y = 0, m = 0, d = 0;
    if (!parseSheetDate(a.sheetFileTitle, y, m, d)) {
        logEvent(a, "Error sscanf");
        return false;
    }
    // Today is the run's day: the day a Pomodoro running over midnight
    // started on, until the new day begins (followDayChange).
    return y == a.todayYear && m == a.todayMonth && d == a.todayIndex + 1;
}

// Today's month record is the day the program started on. Only the sheet of
// that day (or a new sheet, saved under today's name) may write into it, so
// an old sheet opened for a look cannot overwrite today's figures. The start
// day and not the clock decides, as a run past midnight keeps recording into
// the day it started on.
bool sheetOwnsTodaysRecord(const App& a) {
    if (!isMonthDay(a.todayIndex)) return false;
    if (a.sheetFileTitle.empty()) return true;
    int y = 0, m = 0, d = 0;
    if (!parseSheetDate(a.sheetFileTitle, y, m, d)) return false;
    return y == a.todayYear && m == a.todayMonth && d == a.todayIndex + 1;
}

void copyTallyToMonth(App& a) {
    if (!sheetOwnsTodaysRecord(a)) return;
    a.month.day[a.todayIndex] = sumOf(a.dayBase, a.tally);
}

DayTally todaysRecord(const App& a) {
    if (!isMonthDay(a.todayIndex)) return DayTally{};
    return a.month.day[a.todayIndex];
}

void settleTodaysRecord(App& a, const DayTally& recordBefore) {
    if (!sheetOwnsTodaysRecord(a)) return;
    a.dayBase = beyondSheet(recordBefore, a.tally);
    copyTallyToMonth(a);
}

int badPomsPercent(const App& a) { return abandonedPercent(a.tally); }
