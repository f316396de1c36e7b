// The background check for a newer published version and its notice.
#pragma once
#include <string>

#include "update/version_text.h"

struct App;


void startVersionCheck(App& a);
void onUpdateCheckTimer(App& a);      // timer 401
void onNoticeTimer(App& a);           // timer 402
void onSwitchUpdateTimer(App& a, int wparam);  // message 1026
// Waits for a running worker to end, keeping the UI thread's events going
// meanwhile (the worker hands its log lines and its question to it).
void joinVersionCheck(App& a);
// The maker's web site without a trailing slash: the "website" setting of
// the main key, or the built-in address.
std::string siteRoot();
