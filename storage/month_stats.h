// The month statistics file: read at start, written at exit.
#pragma once
#include <string>

struct App;

std::string monthStatsFileName(const std::string& workDir, int year, int month);
void beginMonthStatsRead(App& a);
void finishMonthStatsRead(App& a);
bool saveMonthStats(App& a);
