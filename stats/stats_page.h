// The month's statistics page: three charts drawn from the month's records.
#pragma once

struct App;

// Makes page 2 current and draws it (command 1116).
void showStatisticsPage(App& a);
// Draws the whole page: charts, heading, legend and note.
void drawStatisticsPage(App& a);
void drawMonthCharts(App& a);
