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
