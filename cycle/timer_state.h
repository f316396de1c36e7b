// SPDX-License-Identifier: GPL-3.0-or-later
// The countdown's state: idle, Pomodoro, question, break.
#pragma once
#include <cstdint>

struct TimerState {
    bool running = false;
    bool inPomodoro = false;
    int minutesLeft = 0;
    int secondTick = 0;
    int timerLine = -1;
    bool endsSameDay = false;
    int blinkPhase = 0;
    int timerHandle = 0;       // non-zero once the 1-second timer was set
    bool everCreated = false;  // the countdown timer was created in this run
    // How far the run is, measured on the suspend-aware clock; minutesLeft
    // and secondTick follow from these at every tick.
    int runMinutes = 0;
    std::int64_t startedMs = 0;
    int secondsGone = 0;
};
