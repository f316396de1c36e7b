// SPDX-License-Identifier: GPL-3.0-or-later
#include "cycle/countdown.h"

#include <algorithm>

namespace {

constexpr int SecondMs = 1000;
constexpr int MinuteSeconds = 60;
constexpr int TitlePhases = CountdownTitlePhases;
constexpr int PomodorosPerLongBreak = 4;

// Four characters each, so the title keeps its length while the dots run.
constexpr const char* DotSuffix[TitlePhases] = {"    ", ".   ", "..  ", "... "};

}  // namespace

int countdownMinutes(unsigned long long stored) {
    return static_cast<int>(std::min<unsigned long long>(stored, MaxCountdownMinutes));
}

int shownMinutes(int minutesLeft) { return std::min(minutesLeft, MaxCountdownMinutes); }

int breakAfter(int pomodoroCount, int breakMinutes) {
    if (breakMinutes == 0 || pomodoroCount == 0) return 0;
    return pomodoroCount % PomodorosPerLongBreak == 0 ? LongBreakMinutes : breakMinutes;
}

void beginCount(TimerState& t, int minutes, std::int64_t nowMs) {
    t.runMinutes = minutes;
    t.minutesLeft = minutes;
    t.secondTick = 1;
    t.secondsGone = 0;
    t.startedMs = nowMs;
}

// A run that ran out meanwhile ends on this tick, once. A tick is due on a
// second's boundary, so one that reads the clock a hair early belongs to
// that second; a clock that went back takes nothing away.
void followClock(TimerState& t, std::int64_t nowMs) {
    int length = t.runMinutes * MinuteSeconds;
    std::int64_t byClock = (nowMs - t.startedMs) / SecondMs;
    int gone = static_cast<int>(std::clamp<std::int64_t>(byClock, 0, length));
    t.secondsGone = std::max(t.secondsGone + 1, gone);
    t.minutesLeft = std::max(0, t.runMinutes - t.secondsGone / MinuteSeconds);
    t.secondTick = t.secondsGone % MinuteSeconds + 1;
}

// Due on the clock's next whole second of the run, so late ticks (a loaded
// machine, a wake-up) never add up to a drift; after a tick that came early
// the next one waits for the clock, two seconds at most.
int nextTickDelayMs(const TimerState& t, std::int64_t nowMs) {
    std::int64_t due = t.startedMs + static_cast<std::int64_t>(t.secondsGone + 1) * SecondMs - nowMs;
    return static_cast<int>(std::clamp<std::int64_t>(due, 1, 2 * SecondMs));
}

// A minute's sixty seconds start each dot cycle afresh.
int titlePhaseAt(int second) { return second % MinuteSeconds % TitlePhases; }

// The phase follows the run's seconds, so that whoever draws a second draws
// the same marker: each tick, or the platform between two minutes.
int blinkPhaseAt(int second) { return (second + 1) % 2; }

// Built by hand, as it is every second, and printf cost more than the rest
// of the tick.
std::string countdownTitle(bool pomodoro, int minutes, int phase) {
    std::string t = pomodoro ? "" : "*Break* ";
    if (minutes >= 100 || minutes < 0) t += std::to_string(minutes);
    else {
        t += minutes >= 10 ? char('0' + minutes / 10) : ' ';
        t += char('0' + minutes % 10);
    }
    t += " min ";
    t += DotSuffix[std::clamp(phase, 0, TitlePhases - 1)];
    return t;
}

SecondsToMinute secondsToNextMinute(const TimerState& t) {
    return {t.secondsGone + 1, (t.secondsGone / MinuteSeconds + 1) * MinuteSeconds};
}
