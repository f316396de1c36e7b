// SPDX-License-Identifier: GPL-3.0-or-later
// The countdown's rules: how far a run is by the clock, when its next tick
// is due, what the title says and how the marker blinks, second by second.
// Times are milliseconds of a clock that keeps counting while the machine
// sleeps; the caller reads it and passes it in.
#pragma once
#include <cstdint>
#include <string>

#include "cycle/timer_state.h"

// A run never lasts longer than its two-digit face can show, whatever length
// was stored by hand in the settings.
constexpr int MaxCountdownMinutes = 99;
constexpr int LongBreakMinutes = 15;  // after every 4th counted Pomodoro

// A stored length in minutes as a run takes it.
int countdownMinutes(unsigned long long stored);
// The minutes left as the title, the face and the tray show them.
int shownMinutes(int minutesLeft);
// The break after the day's pomodoroCount-th Pomodoro: 0 when there is none.
int breakAfter(int pomodoroCount, int breakMinutes);

// Starts a run of the given minutes at nowMs.
void beginCount(TimerState& t, int minutes, std::int64_t nowMs);
// Brings the run up to the clock at a tick: ticks that came late or not at
// all cost no time, and a tick stands for at least one second.
void followClock(TimerState& t, std::int64_t nowMs);
// Milliseconds from nowMs to the next tick: the run's next whole second.
int nextTickDelayMs(const TimerState& t, std::int64_t nowMs);

constexpr int CountdownTitlePhases = 4;
// Which of the title's four dot phases, and which of the marker's two
// phases, a second of the run shows (a run's second n ends n seconds in).
int titlePhaseAt(int second);
int blinkPhaseAt(int second);
// "%2d min " and the dots of the phase, with "*Break* " before it in a break.
std::string countdownTitle(bool pomodoro, int minutes, int phase);

// The seconds after the current one up to the next whole minute, in which
// only the title's dots and the marker's blink change: first to end - 1.
struct SecondsToMinute {
    int first = 0;
    int end = 0;
};
SecondsToMinute secondsToNextMinute(const TimerState& t);
