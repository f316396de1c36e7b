// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon draws the minutes with the timer window's digits, but only
// when the minute number changes: the icon is handed to the desktop as a new
// picture each time, which costs far more than the timer window's repaint.
#include "app/countdown/tray.h"

#include <cstdio>

#include "app/countdown/timer.h"
#include "app/state/app.h"
#include "app/state/event_log.h"
#include "app/state/ids.h"
#include "app/view/pages.h"
#include "cycle/countdown.h"
#include "platform/services.h"

namespace {

constexpr int FaceSize = 56;
constexpr int DigitWidth = 28;
constexpr int BlankDigitX = 280;
constexpr const char* IdleTip = "Klemmora";

void drawDigits(App& a, int minutes) {
    if (!a.tray.face) a.tray.face = plat::createSurface(FaceSize, FaceSize);
    int tens = minutes / 10, ones = minutes % 10;
    int tensX = tens == 0 ? BlankDigitX : DigitWidth * tens;
    plat::blit(a.tray.face, 0, 0, DigitWidth, FaceSize, a.gfx.digitStrip, tensX, 0, plat::Rop::Copy);
    plat::blit(a.tray.face, DigitWidth, 0, DigitWidth, FaceSize, a.gfx.digitStrip, DigitWidth * ones, 0,
               plat::Rop::Copy);
}

std::string taskText(const App& a) {
    int line = a.timer.timerLine;
    if (line < 0 || line >= LineCount) return {};
    const char* text = a.todo.lines.lineText[line];
    return std::string(text, textLength(text));
}

}  // namespace

std::vector<plat::TrayItem> trayMenu(bool running) {
    using K = plat::EventKind;
    // Start stays open to every request, so its refusals are those of F5;
    // Stop, like F6, acts only while the countdown runs.
    return {{"Start Timer", {K::Command, CmdStartTimer}, true},
            {"Stop Timer", {K::Command, CmdStopTimer}, running},
            {"Show Klemmora", {K::User, MsgForeground}, true},
            {"Exit", {K::Command, CmdExit}, true}};
}

std::string trayToolTip(const App& a, int minutes) {
    if (minutes < 0) return IdleTip;
    char text[48];
    if (a.timer.inPomodoro) std::snprintf(text, sizeof text, "Klemmora: %d min", minutes);
    else std::snprintf(text, sizeof text, "Klemmora: *Break* %d min", minutes);
    return text;
}

void setUpTray(App& a) {
    // Where the platform watches for a tray, the icon waits for a host that
    // starts later (a session that starts the panel after Klemmora, a panel
    // restarted); elsewhere a desktop without a tray gets no icon.
    if (a.tray.created || !(plat::systemTrayWatched() || plat::systemTrayAvailable())) return;
    a.tray.created = plat::createTrayIcon({plat::EventKind::User, MsgForeground}, IdleTip);
    // Made after the first frame, the icon can come while a run counts down.
    if (a.tray.created) refreshTray(a, a.timer.running ? a.timer.minutesLeft : -1);
}

void tearDownTray(App& a) {
    if (a.tray.created) plat::destroyTrayIcon();
    a.tray.created = false;
    if (a.tray.face) plat::destroySurface(a.tray.face);
    a.tray.face = nullptr;
}

void refreshTray(App& a, int minutes) {
    if (!a.tray.created) return;
    // The last tick shows 0 just before the run ends; the tray is idle then.
    bool running = a.timer.running && minutes > 0;
    int shown = running ? shownMinutes(minutes) : -1;
    if (static_cast<int>(running) != a.tray.menuForRunning) {
        a.tray.menuForRunning = running;
        plat::setTrayMenu(trayMenu(running));
    }
    if (shown == a.tray.shownMinutes) return;
    a.tray.shownMinutes = shown;
    if (shown >= 0 && a.gfx.digitStrip) {
        drawDigits(a, shown);
        plat::setTrayIcon(a.tray.face, FaceSize, FaceSize);
    } else {
        plat::setTrayIcon(nullptr, 0, 0);
    }
    plat::setTrayToolTip(trayToolTip(a, shown));
}

void announceRunOut(App& a, bool pomodoro) {
    refreshTray(a, -1);
    if (!a.settings.notifications) return;
    std::string summary = pomodoro ? "Pomodoro over" : "Break over";
    std::string body = pomodoro ? "Task: " + taskText(a) + "\nPomodoro done?" : "It's time to start a new Pomodoro!";
    if (!a.tray.self) a.tray.self = std::make_shared<App*>(&a);
    std::weak_ptr<App*> self = a.tray.self;
    plat::notifyDesktop(summary, body, [self](const std::string& error) {
        auto app = self.lock();
        if (app && !error.empty()) logEvent(**app, "Desktop notification not shown: " + error);
    });
}
