// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's own events: closing, sizing, focus and the press of the
// left button, which starts a drag of the window, a window button's press or
// a caret placement.
#include "app/core/window_events.h"
#include "platform/events.h"

#include "app/core/startup.h"
#include "app/editing/editor.h"
#include "app/view/buttons.h"
#include "app/view/render.h"
#include "app/view/sheet_page.h"
#include "platform/modal.h"
#include "platform/window.h"

namespace {

// The window is never larger than the sheet: maximising only restores it.
constexpr int MaxClientWidth = WindowWidth;
constexpr int MaxClientHeight = WindowHeight;

bool pomodoroBlocksExit(App& a, int icon) {
    if (!(a.timer.running && a.timer.inPomodoro)) return false;
    plat::messageBox({"A Pomodoro is still active.\nStop it before exiting.", MainTitle, icon});
    return true;
}
}  // namespace

void onClose(App& a) {
    if (!pomodoroBlocksExit(a, plat::MbIconWarning)) shutdownSequence(a);
}

void onExit(App& a) {
    if (!pomodoroBlocksExit(a, plat::MbIconInformation)) shutdownSequence(a);
}

void onSize(App&, int kind, int cx, int cy) {
    if (kind == plat::SizeMaximized) {
        plat::restoreWindow();
        plat::resizeClient(MaxClientWidth, MaxClientHeight);
    } else if (kind == plat::SizeRestored) {
        if (cx > MaxClientWidth) plat::resizeClient(MaxClientWidth, cy);
        else if (cy > MaxClientHeight) plat::resizeClient(cx, MaxClientHeight);
    }
}

void onSetFocus(App& a) {
    a.hasFocus = true;
    invalidateAll(a);
    plat::createCaret(6, 18);
    plat::setCaretPos(a.view.caretX, a.view.caretY);
    if (a.view.editingEnabled) plat::showCaret();
    drawLineMarker(a, true);
}

void onKillFocus(App& a) {
    a.hasFocus = false;
    // The key-up of Ctrl goes to whatever has the keyboard now.
    a.ctrlHeld = false;
    invalidateAll(a);
    plat::hideCaret();
    plat::destroyCaret();
    drawLineMarker(a, false);
}

void onLButtonDown(App& a, int x, int y) {
    if (y < 25) {
        if (x >= 560 || x <= 50) trackWindowButton(a, x, y, 1);
        else plat::startWindowDrag();
        return;
    }
    trackWindowButton(a, x, y, 1);
    if (a.view.editingEnabled) placeCaretByLeftClick(a, x, y);
}
