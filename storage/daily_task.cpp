// Placeholder until the daily-task file lands.
#include "storage/daily_task.h"

#include "app/app.h"

void loadStartSheet(App&) {}
// False tells the caller that nothing was written, so the sheet must not be treated as saved.
bool saveDailyTask(App&) { return false; }
void openDailyTask(App&) {}
void importTaskDescriptions(App&) {}
void newTodoList(App&) {}
void promptSaveChanges(App&) {}
void reportLastError(App&, const std::string&) {}
std::string dailyTaskFileName(int, int, int) { return {}; }
std::string dailyTaskPath(const std::string&, int, int, const std::string&) { return {}; }
