// SPDX-License-Identifier: GPL-3.0-or-later
// The end of the process or of the desktop session on Windows: Ctrl+C,
// Ctrl+Break or the console closing (for a program started from one), and
// the session's end (WM_ENDSESSION at the hidden window). The console's
// events arrive on a thread of their own; the handler runs on the UI thread
// while that thread waits, so the program's save is done before the system
// goes on ending the process.
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "platform/session.h"
#include "platform/services.h"
#include "platform/win32/win32_state.h"

namespace {

using plat::win32::state;

const char* eventName(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT: return "CTRL_C";
        case CTRL_BREAK_EVENT: return "CTRL_BREAK";
        case CTRL_CLOSE_EVENT: return "CTRL_CLOSE";
        case CTRL_LOGOFF_EVENT: return "logout";
        case CTRL_SHUTDOWN_EVENT: return "shutdown";
        default: return "console event";
    }
}

BOOL WINAPI onConsoleEvent(DWORD type) {
    auto& s = state();
    if (!s.sessionHandler) return FALSE;
    // Two events the UI thread never got round to: it is stuck, and the user
    // who keeps pressing Ctrl+C wants the process gone.
    if (s.unhandledEvents.fetch_add(1) >= 2) return FALSE;
    std::string reason = eventName(type);
    plat::runOnUiThread([reason] { plat::win32::runSessionEnd(reason); });
    s.unhandledEvents.fetch_sub(1);
    return TRUE;
}

}  // namespace

namespace plat::win32 {

void runSessionEnd(const std::string& reason) {
    if (auto& h = state().sessionHandler) h(reason);
}

bool unattended() { return state().unattended; }

}  // namespace plat::win32

namespace plat {

void watchSessionEnd(std::function<void(const std::string&)> handler) {
    auto& s = state();
    s.sessionHandler = std::move(handler);
    win32::ensureCallWindow();
    if (s.sessionHandler && !s.consoleWatched) s.consoleWatched = SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    // An empty handler gives the events their ordinary effect back.
    if (!s.sessionHandler && s.consoleWatched) s.consoleWatched = !SetConsoleCtrlHandler(onConsoleEvent, FALSE);
}

void setUnattended(bool on) { state().unattended = on; }

}  // namespace plat
