// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core/session_end.h"

#include "app/countdown/timer.h"
#include "app/dialogs/settings.h"
#include "app/dialogs/version_check.h"
#include "app/files/daily_task.h"
#include "app/files/inventory_file.h"
#include "app/files/month_stats.h"
#include "app/state/app.h"
#include "app/state/event_log.h"
#include "app/state/ids.h"
#include "platform/events.h"
#include "platform/services.h"
#include "platform/session.h"
#include "platform/store.h"
#include "platform/window.h"

namespace {

void stopCountdown(App& a) {
    if (a.timer.running && a.timer.inPomodoro) logEvent(a, "The running Pomodoro ends uncounted");
    if (a.timer.everCreated) plat::killTimer(TimerCountdown);
    a.timer.running = false;
    closeTimerWindow(a);
    plat::stopSound();
}

}  // namespace

void endSessionUnattended(App& a, const std::string& reason) {
    // Already ended, or the closing has run to its end (the user may have
    // answered No to saving): nothing more to do.
    if (a.endedUnattended || (a.destroyed && plat::quitPosted())) return;
    // Ended during start-up: nothing has changed yet, and the start-up
    // stops before it shows the window.
    if (!a.windowCreated) {
        plat::postQuit(0);
        return;
    }
    a.endedUnattended = true;
    // This also covers an end while the closing's own save question is
    // still open: the question goes unanswered and the sheet is saved here.
    a.destroyed = true;
    plat::setUnattended(true);
    logEvent(a, "Ending without asking (" + reason + ")");
    stopCountdown(a);
    giveUpVersionCheck(a);
    if (a.sheetModified) {
        saveDailyTask(a);
        saveInventory(a);
    }
    saveMonthStats(a);
    plat::storeHoldSync(false);
    saveSettings(a);
    plat::closeNoticeWindow();
    // The main window stays until the process ends: a box or dialog that
    // was open when the end came still sits on the stack, owned by it.
    plat::postQuit(0);
}
