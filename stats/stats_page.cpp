#include "stats/stats_page.h"

#include "app/app.h"

void showStatisticsPage(App&) {}
void drawStatisticsPage(App&) {}
void drawMonthCharts(App&) {}
