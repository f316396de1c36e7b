// SPDX-License-Identifier: GPL-3.0-or-later
// The small floating window that shows the minutes left. Its place on the
// screen lives in the settings, so every new window opens where the last one
// was left, also after a restart.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "app/countdown/timer.h"
#include "app/state/app.h"
#include "app/state/ids.h"
#include "app/view/pages.h"
#include "platform/types.h"
#include "platform/window.h"

namespace {

constexpr int FaceSize = 56;
constexpr int Opacity = 191;
constexpr int CornerEllipse = 15;
constexpr int TipTaskChars = 36;
constexpr std::size_t TipLimit = 80;  // the tooltip's text field, terminator included

std::string timerLineText(const App& a, int maxChars) {
    int line = a.timer.timerLine;
    if (line < 0 || line >= LineCount) return {};
    const char* text = a.todo.lines.lineText[line];
    return std::string(text, std::min(textLength(text), maxChars));
}

std::string windowTitle(const App& a) {
    if (!a.timer.inPomodoro) return "*Break-time*";
    return "Timer on: " + timerLineText(a, LineBytes);
}

void keepPosition(App& a, int x, int y) {
    a.settings.tmrwndx = static_cast<std::uint32_t>(x);
    a.settings.tmrwndy = static_cast<std::uint32_t>(y);
}

}  // namespace

void openTimerWindow(App& a) {
    plat::TimerWindowSpec spec;
    spec.x = static_cast<int>(a.settings.tmrwndx);
    spec.y = static_cast<int>(a.settings.tmrwndy);
    spec.size = FaceSize;
    spec.opacity = Opacity;
    spec.cornerEllipse = CornerEllipse;
    spec.title = windowTitle(a);
    spec.face = a.gfx.timerFace;
    plat::openTimerWindow(spec);
}

void closeTimerWindow(App& a) {
    plat::Point pos;
    if (plat::closeTimerWindow(&pos)) keepPosition(a, pos.x, pos.y);
}

// F6 here acts exactly as in the main window: only while the countdown runs,
// so it cannot cut into the question at the end of a Pomodoro.
void onTimerWindowKey(App& a, int vk) {
    if (vk == plat::VkF6 && a.timer.running) stopTimer(a);
}

// Closed by the window system: the countdown goes on without its window.
void onTimerWindowClosed(App& a, int x, int y) { keepPosition(a, x, y); }

std::string timerWindowTip(App& a) {
    const DayTally& t = a.tally;
    int interruptions = t.internalCount + t.externalCount;
    char text[128];
    if (a.timer.inPomodoro)
        std::snprintf(text, sizeof text, "Pomo: \t%d\rAband: \t%d\rInterr: \t%d\r\r'%s..'", t.pomodoroCount,
                      t.abandonedCount, interruptions, timerLineText(a, TipTaskChars).c_str());
    else
        std::snprintf(text, sizeof text, "Pomo: \t%d\rAband: \t%d\rInterr: \t%d\r\r~ Break ~", t.pomodoroCount,
                      t.abandonedCount, interruptions);
    std::string tip = text;
    if (tip.size() >= TipLimit) tip.resize(TipLimit - 1);
    return tip;
}
