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

struct MonthStats {
    DayTally day[31];
};
static_assert(sizeof(MonthStats) == 496);
