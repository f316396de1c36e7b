// The countdown's state: idle, Pomodoro, question, break.
#pragma once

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
};
