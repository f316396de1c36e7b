/*
 * Turns the update check into no-ops: no worker starts, timers do nothing, and queries return
 * fixed answers.
 */
#include "update/version_check.h"

#include "app/app.h"

void startVersionCheck(App&) {}
void onUpdateCheckTimer(App&) {}
void onNoticeTimer(App&) {}
void onSwitchUpdateTimer(App&, int) {}
void joinVersionCheck(App&) {}
int compareVersions(const std::string&, const std::string&) { return 0; }
// Leaves version untouched, so callers must test the result first.
bool findPublishedVersion(const char*, std::size_t, std::string&) { return false; }
std::string siteRoot() { return "https://klemmora.org"; }
