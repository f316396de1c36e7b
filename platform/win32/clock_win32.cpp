// SPDX-License-Identifier: GPL-3.0-or-later
// Clocks on Windows. GetTickCount64 keeps counting while the machine sleeps
// and never goes back when the wall clock is set.
#include <windows.h>

#include "platform/clock.h"
#include "platform/services.h"

namespace plat {

namespace {
std::optional<std::int64_t> monotonicOverride;
std::optional<LocalTime> clockOverride;
}  // namespace

std::int64_t monotonicMs() { return monotonicOverride ? *monotonicOverride : liveMonotonicMs(); }

std::int64_t liveMonotonicMs() { return static_cast<std::int64_t>(GetTickCount64()); }

void setMonotonicOverride(std::optional<std::int64_t> ms) { monotonicOverride = ms; }

bool monotonicHeld() { return monotonicOverride.has_value(); }

LocalTime localTime() {
    if (clockOverride) return *clockOverride;
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

void setClockOverride(std::optional<LocalTime> t) { clockOverride = t; }

}  // namespace plat
