// SPDX-License-Identifier: GPL-3.0-or-later
// The Pomodoro countdown with its breaks, and the floating timer window.
#pragma once
#include <string>

struct App;

void startTimer(App& a);   // CmdStartTimer
void stopTimer(App& a);    // CmdStopTimer
void toggleTimer(App& a);  // the stopwatch button
void timerTick(App& a);    // TimerCountdown
void showTime(App& a, int minutes, int phase);

int pomodoroMinutes(const App& a);
int breakMinutes(const App& a);
// A Pomodoro started now ends on the day it starts.
bool endsBeforeMidnight(App& a);

void openTimerWindow(App& a);
void closeTimerWindow(App& a);
void onTimerWindowKey(App& a, int vk);
void onTimerWindowClosed(App& a, int x, int y);
std::string timerWindowTip(App& a);
