// SPDX-License-Identifier: GPL-3.0-or-later
// Clocks on Windows. GetTickCount64 keeps counting while the machine sleeps
// and never goes back when the wall clock is set.
#include <windows.h>

#include "platform/clock.h"
#include "platform/services.h"
#include "platform/testing.h"
#include "platform/win32/win32_state.h"

namespace plat {

std::int64_t monotonicMs() {
    const auto& held = win32::state().monotonicOverride;
    return held ? *held : liveMonotonicMs();
}

std::int64_t liveMonotonicMs() { return static_cast<std::int64_t>(GetTickCount64()); }

void setMonotonicOverride(std::optional<std::int64_t> ms) { win32::state().monotonicOverride = ms; }

bool monotonicHeld() { return win32::state().monotonicOverride.has_value(); }

LocalTime localTime() {
    if (const auto& held = win32::state().clockOverride) return *held;
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

void setClockOverride(std::optional<LocalTime> t) { win32::state().clockOverride = t; }

}  // namespace plat
