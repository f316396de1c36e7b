#include "storage/month_stats.h"

#include "app/app.h"

std::string monthStatsFileName(const std::string& workDir, int year, int month) {
    return workDir + "/stats/" + std::to_string(year) + "-" + std::to_string(month) + ".ats";
}
void beginMonthStatsRead(App&) {}
void finishMonthStatsRead(App&) {}
bool saveMonthStats(App&) { return false; }
