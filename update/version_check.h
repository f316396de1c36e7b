// The background check for a newer published version and its notice.
#pragma once
#include <string>

struct App;

void startVersionCheck(App& a);
void onUpdateCheckTimer(App& a);      // timer 401
void onNoticeTimer(App& a);           // timer 402
void onSwitchUpdateTimer(App& a, int wparam);  // message 1026
// Waits for a running worker to end (exit, tests).
void joinVersionCheck(App& a);
// Byte-wise comparison of version texts: >0 when published sorts after own.
int compareVersions(const std::string& published, const std::string& own);
// The published version from a reply body, or false when the marker is missing.
bool findPublishedVersion(const char* body, std::size_t size, std::string& version);
std::string siteRoot();
