// SPDX-License-Identifier: GPL-3.0-or-later
// A clock for measuring how long something lasts: it never goes back when
// the wall clock is set, and it keeps counting while the machine sleeps.
#pragma once
#include <cstdint>
#include <optional>

namespace plat {

// Milliseconds since an arbitrary point; only differences mean anything.
std::int64_t monotonicMs();
// True while a test holds the clock.
bool monotonicHeld();
// The real clock, whatever a test holds; safe on any thread.
std::int64_t liveMonotonicMs();

}  // namespace plat
