// SPDX-License-Identifier: GPL-3.0-or-later
// The month's statistics page: three charts drawn from the month's records.
#pragma once
#include <vector>

#include "platform/surface.h"

struct App;

// Room kept free between the legend's texts and the window's right edge.
constexpr int LegendMargin = 6;
// Pixels kept free between neighbouring day numbers of the axes.
constexpr int DayNumberGap = 3;

// Makes page 2 current and draws it (CmdStatsPage).
void showStatisticsPage(App& a);
// Draws the whole page: charts, heading, legend and note.
void drawStatisticsPage(App& a);
void drawMonthCharts(App& a);
// The room the page gives its 17-pixel texts (the legend and its note) and
// its 12-pixel texts (the day numbers and the value labels).
std::vector<plat::TextFit> statsLegendFits();
std::vector<plat::TextFit> statsAxisFits();
