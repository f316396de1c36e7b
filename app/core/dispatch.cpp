// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core/dispatch.h"

#include "app/core/commands.h"
#include "app/core/startup.h"
#include "app/core/window_events.h"
#include "app/countdown/timer.h"
#include "app/countdown/tray.h"
#include "app/dialogs/version_check.h"
#include "app/editing/editor.h"
#include "app/files/file_sync.h"
#include "app/state/app.h"
#include "app/view/buttons.h"
#include "app/view/render.h"
#include "app/view/sheet_page.h"
#include "platform/window.h"

namespace {

void onTimer(App& a, int id) {
    switch (id) {
        case TimerCountdown: timerTick(a); break;
        case TimerUpdateCheck: onUpdateCheckTimer(a); break;
        case TimerNotice: onNoticeTimer(a); break;
        case TimerPreparePages:
            // The tray icon asks the desktop over its session bus, which
            // would hold up the first frame; nothing there is needed sooner.
            plat::killTimer(TimerPreparePages);
            afterFirstFrame(a);
            setUpTray(a);
            break;
        default: break;
    }
}

// A second start of the program sends this: the user wants to see the
// sheet, so a minimised window is restored too.
void bringToFront() {
    if (plat::isMinimized()) plat::restoreWindow();
    plat::setForegroundWindow();
}

void onUser(App& a, int message, int wparam) {
    switch (message) {
        case MsgForeground: bringToFront(); break;
        case MsgSwitchUpdateTimer: onSwitchUpdateTimer(a, wparam); break;
        case MsgDeleteBeforeCaret: deleteBeforeCaretQuiet(a); break;
        case MsgInsertTab: insertTabBlanks(a); break;
        default: break;
    }
}

// A key event from the keyboard says whether Ctrl is down, so a key-up that
// went to another window (a message box opened by a shortcut) cannot leave
// Ctrl counted as held and the next typed characters dropped. Ctrl with Alt
// is AltGr, which types characters.
void takeModifiers(App& a, const plat::Event& e) {
    if (e.mods == plat::ModsUnknown) return;
    a.ctrlHeld = (e.mods & plat::ModCtrl) && !(e.mods & plat::ModAlt);
}

}  // namespace

std::string dispatch(App& a, const plat::Event& e) {
    using K = plat::EventKind;
    if (a.destroyed && e.kind != K::Paint) return {};
    switch (e.kind) {
        case K::Close: onClose(a); break;
        case K::Size: onSize(a, e.a, e.x, e.y); break;
        case K::SetFocus: onSetFocus(a); break;
        case K::KillFocus: onKillFocus(a); break;
        case K::Paint:
            paintWindow(a);
            if (!a.gfx.firstFramePainted && a.gfx.created) {
                a.gfx.firstFramePainted = true;
                plat::setTimer(TimerPreparePages, 0);
            }
            break;
        case K::KeyDown:
            takeModifiers(a, e);
            beginNewDayIfIdle(a);
            onKeyDown(a, e.a);
            break;
        case K::KeyUp:
            takeModifiers(a, e);
            onKeyUp(a, e.a);
            break;
        case K::Char:
            takeModifiers(a, e);
            beginNewDayIfIdle(a);
            if (onCharMessage(a, static_cast<unsigned char>(e.a))) onCtrlShortcut(a, static_cast<unsigned char>(e.a));
            break;
        case K::Command: onCommand(a, e.a); break;
        case K::Timer: onTimer(a, e.a); break;
        case K::LButtonDown:
            beginNewDayIfIdle(a);
            onLButtonDown(a, e.x, e.y);
            break;
        case K::LButtonUp: {
            const int pressed = trackWindowButton(a, e.x, e.y, 0);
            if (pressed >= 0) runButtonAction(a, pressed);
            break;
        }
        case K::RButtonUp: showContextMenu(a, e.x, e.y); break;
        case K::LButtonDblClk:
        case K::RButtonDown: break;
        case K::TimerWindowKey: onTimerWindowKey(a, e.a); break;
        case K::TimerWindowClosed: onTimerWindowClosed(a, e.x, e.y); break;
        case K::TimerWindowTip: return timerWindowTip(a);
        case K::User: onUser(a, e.a, e.b); break;
        case K::ScaleChanged: remakePictures(a); break;
    }
    return {};
}

void sendCommand(App& a, int id) { dispatch(a, {plat::EventKind::Command, id}); }
void sendChar(App& a, unsigned char c) { dispatch(a, {plat::EventKind::Char, c}); }
void sendUser(App& a, int message, int wparam) { dispatch(a, {plat::EventKind::User, message, wparam}); }
void sendKeyDown(App& a, int vk) { dispatch(a, {plat::EventKind::KeyDown, vk}); }
void sendKeyUp(App& a, int vk) { dispatch(a, {plat::EventKind::KeyUp, vk}); }

void typeTextByteByByte(App& a, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == 0) break;  // plain clipboard text ends at its first zero byte
        // CR LF, CR alone and LF alone are all one line break: one Enter.
        if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            c = '\r';
        }
        sendChar(a, c);
    }
}
