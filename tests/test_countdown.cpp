// SPDX-License-Identifier: GPL-3.0-or-later
// The countdown's rules on their own: the title per phase, the phases per
// second, how a run follows a clock that ticks late, jumps or goes back,
// and that the seconds handed to the platform show what the ticks would.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "cycle/countdown.h"

namespace {

constexpr std::int64_t Start = 5'000'000;  // any point of the clock

TEST(Countdown, TheTitleOfEachPhase) {
    struct Row {
        bool pomodoro;
        int minutes, phase;
        const char* title;
    };
    const std::vector<Row> rows = {
        {true, 25, 0, "25 min     "},          {true, 25, 1, "25 min .   "},   {true, 25, 2, "25 min ..  "},
        {true, 25, 3, "25 min ... "},          {true, 9, 1, " 9 min .   "},    {true, 0, 2, " 0 min ..  "},
        {true, 10, 0, "10 min     "},          {true, 99, 3, "99 min ... "},   {false, 5, 3, "*Break*  5 min ... "},
        {false, 15, 0, "*Break* 15 min     "}, {true, 100, 0, "100 min     "}, {true, -1, 0, "-1 min     "},
        {true, 25, 7, "25 min ... "},          {true, 25, -3, "25 min     "},
    };
    for (const Row& r : rows)
        EXPECT_EQ(countdownTitle(r.pomodoro, r.minutes, r.phase), r.title) << r.minutes << " phase " << r.phase;
}

TEST(Countdown, ThePhasesOfEachSecond) {
    struct Row {
        int second, title, blink;
    };
    // The dots start afresh with each minute; the marker alternates.
    const std::vector<Row> rows = {
        {0, 0, 1},  {1, 1, 0},  {2, 2, 1},  {3, 3, 0},   {4, 0, 1},   {58, 2, 1},
        {59, 3, 0}, {60, 0, 1}, {61, 1, 0}, {119, 3, 0}, {120, 0, 1}, {1499, 3, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(titlePhaseAt(r.second), r.title) << r.second;
        EXPECT_EQ(blinkPhaseAt(r.second), r.blink) << r.second;
    }
}

TEST(Countdown, LengthsFromTheSettings) {
    EXPECT_EQ(countdownMinutes(0), 0);
    EXPECT_EQ(countdownMinutes(25), 25);
    EXPECT_EQ(countdownMinutes(99), 99);
    EXPECT_EQ(countdownMinutes(100), 99);
    EXPECT_EQ(countdownMinutes(std::numeric_limits<unsigned long long>::max()), 99);
    EXPECT_EQ(countdownMinutes(0x1'0000'0019ull), 99);  // not 25 after a cut to 32 bits
    EXPECT_EQ(shownMinutes(25), 25);
    EXPECT_EQ(shownMinutes(120), 99);

    struct Row {
        int count, minutes, pause;
    };
    const std::vector<Row> breaks = {
        {0, 5, 0}, {1, 5, 5}, {3, 5, 5}, {4, 5, LongBreakMinutes}, {5, 5, 5}, {8, 19, LongBreakMinutes},
        {1, 0, 0}, {4, 0, 0},
    };
    for (const Row& b : breaks) EXPECT_EQ(breakAfter(b.count, b.minutes), b.pause) << b.count << ", " << b.minutes;
}

// Where a run stands after ticks at the given clock readings.
struct Reading {
    std::int64_t ms;  // from the run's start
    int gone, minutesLeft, secondTick;
};

void follow(const char* name, int minutes, const std::vector<Reading>& readings) {
    SCOPED_TRACE(name);
    TimerState t;
    beginCount(t, minutes, Start);
    EXPECT_EQ(t.minutesLeft, minutes);
    EXPECT_EQ(t.secondsGone, 0);
    EXPECT_EQ(t.secondTick, 1);
    for (const Reading& r : readings) {
        followClock(t, Start + r.ms);
        EXPECT_EQ(t.secondsGone, r.gone) << "at " << r.ms;
        EXPECT_EQ(t.minutesLeft, r.minutesLeft) << "at " << r.ms;
        EXPECT_EQ(t.secondTick, r.secondTick) << "at " << r.ms;
    }
}

TEST(Countdown, ARunFollowsTheClock) {
    follow("on time, over a minute's edge", 25,
           {{1000, 1, 25, 2}, {59'000, 59, 25, 60}, {60'000, 60, 24, 1}, {61'000, 61, 24, 2}});
    follow("a hair early still counts its second", 25, {{999, 1, 25, 2}, {1'998, 2, 25, 3}, {2'999, 3, 25, 4}});
    follow("late ticks cost no time", 25, {{1'700, 1, 25, 2}, {59'999, 59, 25, 60}, {60'001, 60, 24, 1}});
    follow("the clock jumps forward (a sleep)", 25, {{1000, 1, 25, 2}, {601'400, 601, 15, 2}, {602'000, 602, 15, 3}});
    follow("a jump past the end ends the run once", 1, {{30'000, 30, 1, 31}, {3'600'000, 60, 0, 1}});
    follow("the clock goes back", 25, {{120'000, 120, 23, 1}, {-50'000, 121, 23, 2}, {5'000, 122, 23, 3}});
    follow("the last second", 25, {{1'499'000, 1499, 1, 60}, {1'500'000, 1500, 0, 1}});
}

TEST(Countdown, TheNextTickIsDueOnTheRunsNextSecond) {
    struct Row {
        int gone;
        std::int64_t now;  // from the run's start
        int delay;
    };
    const std::vector<Row> rows = {
        {0, 0, 1000},       {1, 1000, 1000}, {1, 1300, 700},
        {1, 1999, 1},       {1, 5000, 1},  // a late tick: the next one at once
        {5, 1000, 2000},                   // the clock behind the run: two seconds at most
        {59, 59'000, 1000},
    };
    for (const Row& r : rows) {
        TimerState t;
        beginCount(t, 25, Start);
        t.secondsGone = r.gone;
        EXPECT_EQ(nextTickDelayMs(t, Start + r.now), r.delay) << r.gone << " at " << r.now;
    }
}

TEST(Countdown, TheSecondsUpToTheNextMinute) {
    struct Row {
        int gone, first, end;
    };
    const std::vector<Row> rows = {{0, 1, 60},   {1, 2, 60},    {58, 59, 60},
                                   {59, 60, 60}, {60, 61, 120}, {1439, 1440, 1440}};
    for (const Row& r : rows) {
        TimerState t;
        t.secondsGone = r.gone;
        SecondsToMinute s = secondsToNextMinute(t);
        EXPECT_EQ(s.first, r.first) << r.gone;
        EXPECT_EQ(s.end, r.end) << r.gone;
        EXPECT_LE(s.end - s.first, 59);
    }
}

// The seconds the platform shows between two minutes are the ones a tick
// would count in the same minute, with the dots of the second's count in
// its minute, and the next tick after them counts the next minute.
TEST(Countdown, CarriedSecondsShowWhatTicksShow) {
    for (int startGone : {0, 17, 59, 60, 1380}) {
        TimerState carried;
        beginCount(carried, 25, Start);
        followClock(carried, Start + std::int64_t(startGone) * 1000);
        SecondsToMinute seconds = secondsToNextMinute(carried);
        TimerState ticked = carried;
        for (int s = seconds.first; s < seconds.end; ++s) {
            followClock(ticked, Start + std::int64_t(s) * 1000);
            ASSERT_EQ(ticked.secondsGone, s);
            ASSERT_EQ(ticked.minutesLeft, carried.minutesLeft) << "a carried second changed the minute";
            EXPECT_EQ(countdownTitle(true, shownMinutes(carried.minutesLeft), titlePhaseAt(s)),
                      countdownTitle(true, shownMinutes(ticked.minutesLeft), (ticked.secondTick - 1) % 4));
        }
        followClock(ticked, Start + std::int64_t(seconds.end) * 1000);
        EXPECT_EQ(ticked.minutesLeft, carried.minutesLeft - 1) << startGone;
    }
}

}  // namespace
