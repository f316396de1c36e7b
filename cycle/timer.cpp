// Placeholder until the countdown lands.
#include "cycle/timer.h"

#include "app/app.h"

// Leaves the App's timer state as it was.
void startTimer(App&) {}
void stopTimer(App&) {}
void toggleTimer(App&) {}
void timerTick(App&) {}
void showTime(App&, int, int) {}
void openTimerWindow(App&) {}
void closeTimerWindow(App&) {}
void onTimerWindowKey(App&, int) {}
void onTimerWindowClosed(App&, int, int) {}
// The tip is an empty string whether or not a countdown runs.
std::string timerWindowTip(App&) { return {}; }
