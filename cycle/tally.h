// SPDX-License-Identifier: GPL-3.0-or-later
// The day's counters of the open sheet and the month's records.
#pragma once
#include <cstdint>

struct DayTally {
    std::uint8_t dayUsed = 0;
    std::uint8_t pomodoroCount = 0;
    std::uint8_t abandonedCount = 0;
    std::uint8_t internalCount = 0;
    std::uint8_t doneCount = 0;
    std::uint8_t externalCount = 0;
    std::uint8_t reserved[10] = {};
};
static_assert(sizeof(DayTally) == 16);

// The counters are single bytes: a full one stays full and an empty one
// stays empty, so one more mark never reads as none.
inline void countUp(std::uint8_t& c) {
    if (c < 255) ++c;
}
inline void countDown(std::uint8_t& c) {
    if (c > 0) --c;
}
inline std::uint8_t countSum(unsigned a, unsigned b) { return static_cast<std::uint8_t>(a + b > 255 ? 255 : a + b); }

// Started Pomodoros are the completed plus the abandoned ones.
inline int startedPomodoros(const DayTally& t) { return t.pomodoroCount + t.abandonedCount; }
// The share of the started Pomodoros that were abandoned, in whole per cent
// (0 without any); the bad-poms bar and the statistics show it.
inline int abandonedPercent(const DayTally& t) {
    int started = startedPomodoros(t);
    return started == 0 ? 0 : t.abandonedCount * 100 / started;
}

struct MonthStats {
    DayTally day[31];
};
static_assert(sizeof(MonthStats) == 496);
