// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/month_figures.h"

#include <cstdio>

int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // month must be 1 to 12, as it indexes the table; February gets 29 days in 2000 but 28 in
    // 1900.
    return month == 2 && leap ? 29 : days[month - 1];
}

std::string monthStatsCsv(const MonthStats& m, int year, int month) {
    std::string out = "date,started,completed,internal_interruptions,external_interruptions,abandoned_percent\n";
    for (int d = 1; d <= daysInMonth(year, month); ++d) {
        const DayTally& t = m.day[d - 1];
        // The statistics page draws only the days marked as used; counts in
        // a record without the mark are leftovers that nobody sees.
        if (!t.dayUsed) continue;
        const int started = startedPomodoros(t);
        const int abandoned = abandonedPercent(t);
        char row[96];
        std::snprintf(row, sizeof row, "%04d-%02d-%02d,%d,%d,%d,%d,%d\n", year, month, d, started, t.pomodoroCount,
                      t.internalCount, t.externalCount, abandoned);
        out += row;
    }
    return out;
}

