// The day's To-do Sheet file: load at start, save, open, import, new list.
#pragma once
#include <string>

struct App;

void loadStartSheet(App& a);
// Returns true when the file was written.
bool saveDailyTask(App& a);
void openDailyTask(App& a);           // command 1107
void importTaskDescriptions(App& a);  // command 1115
void newTodoList(App& a);             // command 1125
void promptSaveChanges(App& a);
void reportLastError(App& a, const std::string& name);
// Today's file name and path from the local date.
std::string dailyTaskFileName(int year, int month, int day);
std::string dailyTaskPath(const std::string& workDir, int year, int month, const std::string& title);
