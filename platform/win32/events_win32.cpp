// SPDX-License-Identifier: GPL-3.0-or-later
// The message loop and the program's one dispatcher.
#include "platform/win32/gui_win32.h"
// after windows.h
#include "platform/events.h"
#include "platform/win32/win32_state.h"
#include "platform/common/shared.h"

#include <vector>

#include "platform/clock.h"
#include "platform/instance.h"
#include "platform/modal.h"
#include "platform/services.h"
#include "platform/session.h"
#include "platform/testing.h"
#include "platform/tray.h"
#include "platform/window.h"

namespace plat::win32 {

namespace {
void deliver(MSG& m) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
}
}  // namespace

std::string dispatch(const Event& e) {
    auto& l = state();
    return l.dispatcher ? l.dispatcher(e) : std::string();
}

}  // namespace plat::win32

namespace plat {

bool initBackend(int, char**) {
    // The program draws at the screen's own resolution instead of being
    // enlarged by the system; the main window may move it to its screen's.
    win32::becomeDpiAware();
    win32::setDrawingDpi(win32::systemDpi());
    win32::ensureCallWindow();
    win32::loadShippedFonts();
    return win32::registerClasses();
}

void setDispatcher(Dispatcher d) { win32::state().dispatcher = std::move(d); }

int runMessageLoop() {
    auto& l = win32::state();
    if (l.quitPosted) return l.quitCode;
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) win32::deliver(m);
    return l.quitCode;
}

void postQuit(int code) {
    auto& l = win32::state();
    l.quitPosted = true;
    l.quitCode = code;
    PostQuitMessage(code);
}

bool quitPosted() { return win32::state().quitPosted; }

void processEvents() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            // Left for the loop that waits for it.
            PostQuitMessage(int(m.wParam));
            return;
        }
        win32::deliver(m);
    }
}

}  // namespace plat

namespace plat {

// Puts the layer back as a fresh process has it, for the tests that run one
// program after another in the same process.
void resetBackend() {
    // Nothing may reach a program that is gone while the windows close.
    win32::state().dispatcher = nullptr;
    std::vector<int> ids;
    for (const auto& [id, ms] : win32::gui().timers) ids.push_back(id);
    for (int id : ids) killTimer(id);
    common::closeEverything();
    setScriptedUser(nullptr);
    setUnattended(false);
    win32::state().quitPosted = false;
    win32::state().quitCode = 0;
    setUrlSink(nullptr);
    setClockOverride(std::nullopt);
    setMonotonicOverride(std::nullopt);
}

}  // namespace plat
