// Page 2 holds no state of its own: every entry redraws it completely from
// the month's records, so it always shows today's latest counters.
#include "stats/stats_page.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "platform/window.h"
#include "sheet/render.h"

namespace {

constexpr const char* MonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};

// The 31 days share 470 pixels; the division truncates, as the axes expect.
int dayColumnX(int origin, int day) { return origin + 470 * (day - 1) / 31; }

int started(const DayTally& t) { return t.pomodoroCount + t.abandonedCount; }

// Labels are written straight onto both pictures, without erasing first:
// the page was restored from its skin just before.
void textBoth(App& a, int x, int y, const char* text) {
    int n = static_cast<int>(std::strlen(text));
    plat::textOut(surf(a, PageStats, FocusedPage), x, y, text, n);
    plat::textOut(surf(a, PageStats, DimmedPage), x, y, text, n);
}

void numberBoth(App& a, int x, int y, const char* fmt, int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, fmt, value);
    textBoth(a, x, y, buf);
}

void pen(App& a, PenRole role) { selectPenBoth(a, PageStats, a.gfx.pens[role]); }
void font(App& a, plat::Font* f) { selectFontBoth(a, PageStats, f); }
void line(App& a, int x0, int y0, int x1, int y1) { lineBoth(a, PageStats, x0, y0, x1, y1); }

void box(App& a, int left, int top, int right, int bottom) {
    pen(a, PenGrey1);
    line(a, left, top, left, bottom);
    line(a, left, bottom, right, bottom);
    line(a, right, bottom, right, top);
    line(a, right, top, left, top);
}

// Day ticks and numbers under a box whose bottom edge is at y.
void dayAxis(App& a, int origin, int lastDay, int bottom) {
    font(a, a.gfx.tinyFont);
    for (int i = 1; i <= lastDay; ++i) {
        int x = dayColumnX(origin, i);
        line(a, x, bottom, x, bottom + 3);
        numberBoth(a, x - 6, bottom + 4, "%2d", i);
    }
}

// Ticks are laid out from the top and labels from the bottom, so 0 stands
// at the bottom and the full scale at the top.
void valueAxis(App& a, int top, int bottom, int scale, int step) {
    for (int k = 0; k <= scale; k += step) {
        int y = top + 220 * k / scale;
        line(a, 60, y, 57, y);
        numberBoth(a, 40, bottom - 4 - 220 * k / scale, "%2d", k);
    }
}

// Nothing clamps a value: a count above the scale draws above the box.
void bar(App& a, PenRole role, int x, int bottom, int value, int scale) {
    pen(a, role);
    line(a, x, bottom, x, bottom - value * 220 / scale);
}

void drawPomodoroChart(App& a) {
    box(a, 60, 70, 530, 290);
    dayAxis(a, 65, 31, 290);
    valueAxis(a, 70, 290, 14, 1);
    font(a, a.gfx.sheetFont);
    for (int d = 1; d <= 31; ++d) {
        const DayTally& t = a.month.day[d - 1];
        if (t.dayUsed == 1) bar(a, PenYellow7, dayColumnX(65, d), 290, started(t), 14);
    }
    for (int d = 1; d <= 31; ++d) {
        const DayTally& t = a.month.day[d - 1];
        if (t.dayUsed == 1) bar(a, PenGreen2, dayColumnX(65, d), 290, t.pomodoroCount, 14);
    }
}

void drawInterruptionChart(App& a) {
    box(a, 60, 330, 530, 550);
    dayAxis(a, 65, 31, 550);
    valueAxis(a, 330, 550, 30, 5);
    font(a, a.gfx.sheetFont);
    for (int d = 1; d <= 31; ++d) {
        const DayTally& t = a.month.day[d - 1];
        if (t.dayUsed != 1) continue;
        bar(a, PenSalmon4, dayColumnX(63, d), 550, t.externalCount, 30);
        bar(a, PenDotted, dayColumnX(65, d), 550, t.internalCount, 30);
    }
}

// Today's day of the month bounds the lower day axis; before the date is
// taken there is no today.
int todayDay(const App& a) {
    int day = a.todayIndex + 1;
    return day < 0 ? 0 : day > 31 ? 31 : day;
}

void drawBadPomsChart(App& a) {
    box(a, 60, 590, 530, 810);
    dayAxis(a, 60, todayDay(a), 810);
    for (int r = 0; r <= 100; r += 20) {
        int y = 810 - 220 * r / 100;
        line(a, 60, y, 57, y);
        numberBoth(a, 36, y - 4, "%3d", r);
    }
    font(a, a.gfx.sheetFont);
    for (int d = 1; d <= 31; ++d) {
        const DayTally& t = a.month.day[d - 1];
        if (t.dayUsed != 1 || started(t) == 0) continue;
        int x = dayColumnX(60, d);
        int badPomsPercent = t.abandonedCount * 100 / started(t);
        pen(a, PenGreen2);
        line(a, x, 590, x, 810);
        bar(a, PenRed4, x, 810, badPomsPercent, 100);
    }
}

void legendEntry(App& a, PenRole role, int lineY, const char* text, int textY) {
    pen(a, role);
    line(a, 540, lineY, 560, lineY);
    textBoth(a, 565, textY, text);
}

void drawLegend(App& a) {
    font(a, a.gfx.smallFont);
    legendEntry(a, PenYellow7, 70, "Started poms", 62);
    legendEntry(a, PenGreen2, 85, "Completed", 77);
    textBoth(a, 538, 330, "Interruptions");
    legendEntry(a, PenDotted, 353, "Internal", 345);
    legendEntry(a, PenSalmon4, 368, "External", 360);
    legendEntry(a, PenRed4, 590, "% Bad poms", 582);
}

std::string heading(const App& a) {
    const char* name = a.todayMonth >= 1 && a.todayMonth <= 12 ? MonthNames[a.todayMonth - 1] : "";
    char buf[64];
    std::snprintf(buf, sizeof buf, "- %s %d -", name, a.todayYear);
    return buf;
}

}  // namespace

void showStatisticsPage(App& a) {
    // Command 1116 switches without storing the caret of the page left.
    a.view.editingEnabled = false;
    a.view.currentPage = PageStats;
    invalidateAll(a);
    plat::hideCaret();
    drawStatisticsPage(a);
}

void drawStatisticsPage(App& a) {
    if (!a.gfx.created) return;
    drawMonthCharts(a);
    font(a, a.gfx.sheetFont);
    drawTextAt(a, heading(a).c_str(), 230, 8, PageStats);
    drawLegend(a);
    drawTextAt(a, "=(Not done/started)%", 540, 600, PageStats);
}

void drawMonthCharts(App& a) {
    restoreRectOn(a, PageStats, 0, 0, WindowWidth, WindowHeight);
    drawPomodoroChart(a);
    drawInterruptionChart(a);
    drawBadPomsChart(a);
}
