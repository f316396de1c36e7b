// SPDX-License-Identifier: GPL-3.0-or-later
// Where the day's To-do Sheets lie: "DailyTask_<year>-<month>-<day>.pm2" in
// the working directory's dailytask/<year>/<month>/ folder.
#pragma once
#include <string>

// A day's file name, without leading zeros ("DailyTask_2026-3-7.pm2").
std::string dailyTaskFileName(int year, int month, int day);
// The path of a file of that month's folder under the working directory.
std::string dailyTaskPath(const std::string& workDir, int year, int month, const std::string& title);
// The date a sheet's file title names; false for a title of another form.
bool parseSheetDate(const std::string& title, int& year, int& month, int& day);
