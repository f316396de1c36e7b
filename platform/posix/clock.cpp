// SPDX-License-Identifier: GPL-3.0-or-later
// The suspend-aware clock on Linux is CLOCK_BOOTTIME; where a system lacks
// it, CLOCK_MONOTONIC still never goes back, it only stands still in sleep.
#include <time.h>

#include "platform/clock.h"
#include "platform/posix/posix_state.h"
#include "platform/testing.h"

namespace plat {

namespace {

bool readClock(clockid_t id, std::int64_t& ms) {
    timespec t{};
    if (clock_gettime(id, &t) != 0) return false;
    ms = static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    return true;
}

}  // namespace

std::int64_t monotonicMs() {
    const auto& held = posix::state().monotonicOverride;
    return held ? *held : liveMonotonicMs();
}

std::int64_t liveMonotonicMs() {
    std::int64_t ms = 0;
#ifdef CLOCK_BOOTTIME
    if (readClock(CLOCK_BOOTTIME, ms)) return ms;
#endif
    readClock(CLOCK_MONOTONIC, ms);
    return ms;
}

void setMonotonicOverride(std::optional<std::int64_t> ms) { posix::state().monotonicOverride = ms; }

bool monotonicHeld() { return posix::state().monotonicOverride.has_value(); }

}  // namespace plat
