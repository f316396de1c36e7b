// SPDX-License-Identifier: GPL-3.0-or-later
// Now and then the program asks the maker's web site for the published
// version. The request runs in a worker thread so that the page never
// freezes; the worker hands every log line and its one question to the UI
// thread and waits for them there.
#include "app/dialogs/version_check.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <thread>

#include "app/state/app.h"
#include "app/state/event_log.h"
#include "app/state/ids.h"
#include "app/view/render.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/modal.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/window.h"

namespace {

constexpr int NoticeOpacity = 102;
constexpr int NoticeMs = 3000;

// What the worker needs of the settings store, read on the UI thread
// before it starts: the store is not shared with other threads.
struct CheckTarget {
    std::string versionUrl;
    std::string root;
};

// The version field is whatever six bytes follow the marker; a control
// byte among them would split the log line (and the check-up report), so
// such bytes are shown as '?'. The comparison still uses the raw bytes.
std::string printable(std::string s) {
    for (char& c : s) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) c = '?';
    }
    return s;
}

void askToDownload(App& a, const std::string& published, const std::string& root) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "A newer version exist.\n\nYou have %s\nLast version is %s.\nDo you want to download it from the "
                  "Vandel web site?",
                  ProductVersion, printable(published).c_str());
    std::string message = text;
    // The box belongs to the main window, so it is shown by the UI thread;
    // the worker waits for the answer.
    plat::runOnUiThread([&a, &message, &root] {
        // The end may have come after the worker looked: an ending program
        // asks nothing (this runs on the thread that sets the flag).
        if (a.update.abandoned) return;
        int answer = plat::messageBox({message, "Klemmora Updates available", plat::MbYesNo | plat::MbIconInformation});
        if (answer == plat::IdYes) plat::openUrl(root);
    });
}

// Every way out of the worker clears the running flag, so the page buttons
// never stay blocked.
void endCheck(App& a) { a.update.versionCheckRunning = false; }

// The pause after a newer version ends early when the program ends.
void pauseUnlessAbandoned(App& a, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!a.update.abandoned && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 20)));
}

void runCheck(App& a, const CheckTarget& t) {
    logEvent(a, "Thr: Checking for newer version..");
    a.update.updateCheckDue = false;
    a.update.versionCheckRunning = true;
    logEvent(a, "Step 10..");
    logEvent(a, "Step 20..");
    plat::HttpReply reply =
        plat::httpGet(t.versionUrl, UpdateUserAgent, ReplyBufferBytes, a.update.replyTimeoutMs, &a.update.abandoned);
    logEvent(a, "Step 30..");
    if (!reply.opened) return endCheck(a);
    logEvent(a, "Step 40..");
    if (!reply.readOk) {
        logEvent(a, "Err reading curver");
        logEvent(a, "Step 45..");
        return endCheck(a);
    }
    logEvent(a, "Step 50..");
    std::string published;
    if (!findPublishedVersion(reply.body.data(), reply.body.size(), published)) {
        logEvent(a, "cur ver search failed!");
        return endCheck(a);
    }
    if (compareVersions(published, ProductVersion) > 0) {
        // Asked once per run; a later newer result only pauses.
        if (!a.update.abandoned && !a.update.newerNoticeShown.exchange(true)) askToDownload(a, published, t.root);
        pauseUnlessAbandoned(a, a.update.newerPauseMs);
    }
    logEvent(a, printable(published) + " is the last Klemmora version");
    logEvent(a, "Thr: Chk done.");
    endCheck(a);
}

void drawMarkerFrame(App& a) {
    if (!a.gfx.created) return;
    int page = a.view.currentPage;
    for (SurfaceRole role : {FocusedPage, FocusedSkin, DimmedPage})
        plat::blit(surf(a, page, role), 1, 55, 7, 21, a.gfx.markerStrip, 0, 0, plat::Rop::Copy);
    invalidateRect(a, 1, 55, 8, 76);
}

}  // namespace

void startVersionCheck(App& a) {
    // Only one worker at a time: a check started while one still runs
    // waits for it.
    joinVersionCheck(a);
    plat::openNoticeWindow(plat::dlg::Notice.controls[0].text, NoticeOpacity);
    plat::setTimer(TimerNotice, NoticeMs);
    std::string root = updateSiteRoot();
    CheckTarget target{root + "/curver.php", root};
    a.update.workerActive = true;
    try {
        a.update.worker = std::make_unique<std::thread>([&a, target] {
            runCheck(a, target);
            a.update.workerActive = false;
        });
    } catch (const std::system_error&) {
        // The arming stays, so the next end or stop of a timer run tries again.
        a.update.workerActive = false;
        logEvent(a, "Error: CreateThread Reader");
    }
}

void onUpdateCheckTimer(App& a) {
    a.update.updateCheckDue = true;
    plat::killTimer(TimerUpdateCheck);
    a.update.timer401Active = false;
}

void onNoticeTimer(App&) {
    plat::killTimer(TimerNotice);
    plat::closeNoticeWindow();
}

void onSwitchUpdateTimer(App& a, int wparam) {
    if (wparam == 1) {
        a.update.timer401Active = plat::setTimer(TimerUpdateCheck, 1000);
        return;
    }
    if (a.update.timer401Active) {
        plat::killTimer(TimerUpdateCheck);
        a.update.timer401Active = false;
    }
    drawMarkerFrame(a);
}

void giveUpVersionCheck(App& a) {
    if (a.update.workerActive && !a.update.abandoned) logEvent(a, "Version check abandoned");
    a.update.abandoned = true;
}

void abandonVersionCheck(App& a) {
    giveUpVersionCheck(a);
    joinVersionCheck(a);
}

void joinVersionCheck(App& a) {
    // The worker may be waiting for the UI thread (a log line, the
    // question), so keep its events going instead of blocking on join.
    while (a.update.workerActive) {
        plat::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (a.update.worker && a.update.worker->joinable()) a.update.worker->join();
}

namespace {
std::string siteNamedBy(const char* setting) {
    std::string root;
    if (plat::storeReadString(setting, root) != plat::StoreStatus::Ok) root.clear();
    return siteRootFrom(root);
}
}  // namespace

std::string siteRoot() { return siteNamedBy("website"); }

std::string updateSiteRoot() { return siteNamedBy("updatesite"); }
