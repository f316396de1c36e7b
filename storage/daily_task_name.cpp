// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/daily_task_name.h"

#include <cstdio>

#include "platform/files.h"

std::string dailyTaskFileName(int year, int month, int day) {
    return "DailyTask_" + std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day) + ".pm2";
}

std::string dailyTaskPath(const std::string& workDir, int year, int month, const std::string& title) {
    // Written with the platform's own separator: the path is stored
    // ("last2dofilename") and shown, and one separator reads as one path.
    const std::string sep(1, plat::pathSeparator());
    return workDir + sep + "dailytask" + sep + std::to_string(year) + sep + std::to_string(month) + sep + title;
}

bool parseSheetDate(const std::string& title, int& year, int& month, int& day) {
    return std::sscanf(title.c_str(), "DailyTask_%d-%d-%d", &year, &month, &day) == 3;
}
