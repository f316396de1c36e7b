// SPDX-License-Identifier: GPL-3.0-or-later
// Page 2 holds no state of its own: every entry redraws it completely from
// the month's records, so it always shows today's latest counters.
#include "app/view/stats_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/state/app.h"
#include "app/view/render.h"
#include "platform/window.h"
#include "support/format.h"

namespace {

constexpr const char* MonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};

// The 31 days share 470 pixels; the division truncates, as the axes expect.
int dayColumnX(int origin, int day) { return origin + 470 * (day - 1) / 31; }

// Labels are written straight onto both pictures, without erasing first:
// the page was restored from its skin just before.
void textBoth(App& a, int x, int y, const char* text) {
    int n = static_cast<int>(std::strlen(text));
    plat::textOut(surf(a, PageStats, FocusedPage), x, y, text, n);
    plat::textOut(surf(a, PageStats, DimmedPage), x, y, text, n);
}

void numberBoth(App& a, int x, int y, const char* fmt, int value) { textBoth(a, x, y, formatText(fmt, value).c_str()); }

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
        if (t.dayUsed == 1) bar(a, PenYellow7, dayColumnX(65, d), 290, startedPomodoros(t), 14);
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
        if (t.dayUsed != 1 || startedPomodoros(t) == 0) continue;
        int x = dayColumnX(60, d);
        int badPomsPercent = abandonedPercent(t);
        pen(a, PenGreen2);
        line(a, x, 590, x, 810);
        bar(a, PenRed4, x, 810, badPomsPercent, 100);
    }
}

// The legend stands right of the charts; a pen line, where there is one,
// runs from x 540 to 560 and its text starts at x 565, 8 pixels above it.
struct LegendEntry {
    PenRole pen;
    int lineY;  // 0: a text without a line
    const char* text;
    int textX, textY;
};
constexpr LegendEntry Legend[] = {
    {PenYellow7, 70, "Started poms", 565, 62}, {PenGreen2, 85, "Completed", 565, 77},
    {PenGrey1, 0, "Interruptions", 538, 330},  {PenDotted, 353, "Internal", 565, 345},
    {PenSalmon4, 368, "External", 565, 360},   {PenRed4, 590, "% Bad poms", 565, 582},
};
constexpr const char* BadPomsNote = "=(Not done/started)%";
constexpr int BadPomsNoteX = 540, BadPomsNoteY = 600;

void drawLegend(App& a) {
    font(a, a.gfx.smallFont);
    for (const LegendEntry& e : Legend) {
        if (e.lineY != 0) {
            pen(a, e.pen);
            line(a, 540, e.lineY, 560, e.lineY);
        }
        textBoth(a, e.textX, e.textY, e.text);
    }
}

std::string heading(const App& a) {
    const char* name = a.todayMonth >= 1 && a.todayMonth <= 12 ? MonthNames[a.todayMonth - 1] : "";
    char buf[64];
    std::snprintf(buf, sizeof buf, "- %s %d -", name, a.todayYear);
    return buf;
}

}  // namespace

void showStatisticsPage(App& a) {
    // CmdStatsPage switches without storing the caret of the page left.
    a.view.editingEnabled = false;
    a.view.currentPage = PageStats;
    invalidateAll(a);
    plat::hideCaret();
    drawStatisticsPage(a);
}

void drawStatisticsPage(App& a) {
    if (!a.gfx.created) return;
    preparePage(a, PageStats);  // made when first drawn
    drawMonthCharts(a);
    font(a, a.gfx.sheetFont);
    drawTextAt(a, heading(a).c_str(), 230, 8, PageStats);
    drawLegend(a);
    drawTextAt(a, BadPomsNote, BadPomsNoteX, BadPomsNoteY, PageStats);
}

std::vector<plat::TextFit> statsLegendFits() {
    std::vector<plat::TextFit> fits;
    for (const LegendEntry& e : Legend) fits.push_back({e.text, WindowWidth - LegendMargin - e.textX});
    fits.push_back({BadPomsNote, WindowWidth - LegendMargin - BadPomsNoteX});
    return fits;
}

std::vector<plat::TextFit> statsAxisFits() {
    std::vector<plat::TextFit> fits;
    int room = WindowWidth;
    for (int i = 1; i < 31; ++i) room = std::min(room, dayColumnX(0, i + 1) - dayColumnX(0, i));
    for (int day = 1; day <= 31; ++day) fits.push_back({formatText("%2d", day), room - DayNumberGap});
    // Value labels end as far left of the ticks at x 57.
    for (int k = 0; k <= 30; ++k) fits.push_back({formatText("%2d", k), 57 - DayNumberGap - 40});
    fits.push_back({formatText("%3d", 100), 57 - DayNumberGap - 36});
    return fits;
}

void drawMonthCharts(App& a) {
    restoreRectOn(a, PageStats, 0, 0, WindowWidth, WindowHeight);
    drawPomodoroChart(a);
    drawInterruptionChart(a);
    drawBadPomsChart(a);
}
