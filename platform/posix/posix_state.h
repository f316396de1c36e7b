// SPDX-License-Identifier: GPL-3.0-or-later
// What the POSIX part of the platform layer keeps between calls, in one
// record beside the backend's own (the Qt backend's resetBackend puts the
// clock back through setMonotonicOverride).
#pragma once
#include <cstdint>
#include <optional>
#include <random>

namespace plat::posix {

struct PosixState {
    std::optional<std::int64_t> monotonicOverride;  // the clock as a test holds it
    // Per thread, as errno is: a failure on a worker is never read as the
    // UI thread's, nor the other way round (files.cpp).
    static int& fileError() {
        thread_local int e = 0;
        return e;
    }
    // Names the temporary files of saves.
    static std::mt19937_64& nameDice() {
        thread_local std::mt19937_64 dice{std::random_device{}()};
        return dice;
    }
};

inline PosixState& state() {
    // Never destroyed: other threads may still read the clock while the
    // process ends.
    static auto* s = new PosixState;
    return *s;
}

}  // namespace plat::posix
