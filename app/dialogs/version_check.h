// SPDX-License-Identifier: GPL-3.0-or-later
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
// and asks nothing more. The first does not wait for it (an end may come
// while its question is open, deeper on the UI thread's stack than the
// end's handler); the second then waits for it, which takes no time.
void giveUpVersionCheck(App& a);
void abandonVersionCheck(App& a);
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
