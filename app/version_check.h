// The background check for a newer published version and its notice.
#pragma once
#include <string>

#include "update/version_text.h"

struct App;


void startVersionCheck(App& a);
void onUpdateCheckTimer(App& a);      // TimerUpdateCheck
void onNoticeTimer(App& a);           // TimerNotice
void onSwitchUpdateTimer(App& a, int wparam);  // MsgSwitchUpdateTimer
// The program is ending: a check in progress gives up its request at once
// and is waited for (which then takes no time).
void abandonVersionCheck(App& a);
// Waits for a running worker to end, keeping the UI thread's events going
// meanwhile (the worker hands its log lines and its question to it).
void joinVersionCheck(App& a);
// The maker's web site without a trailing slash: the "website" setting of
// the main key, or the built-in address.
std::string siteRoot();
