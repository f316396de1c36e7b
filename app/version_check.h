// The background check for a newer published version and its notice.
#pragma once
#include <string>

#include "update/version_text.h"

struct App;


void startVersionCheck(App& a);
void onUpdateCheckTimer(App& a);      // TimerUpdateCheck
void onNoticeTimer(App& a);           // TimerNotice
void onSwitchUpdateTimer(App& a, int wparam);  // MsgSwitchUpdateTimer
// Waits for a running worker to end, keeping the UI thread's events going
// meanwhile (the worker hands its log lines and its question to it).
void joinVersionCheck(App& a);
// Where the help and information pages open, without a trailing slash: the
// "website" setting of the main key (the set-up points it at the offline
// copy in the working directory), or the home page.
std::string siteRoot();
// Where the update check reads the version page: the "updatesite" setting,
// set only by hand (or by tests), or the home page, so that a check asks the
// project's real site and never a copy shipped with the program.
std::string updateSiteRoot();
