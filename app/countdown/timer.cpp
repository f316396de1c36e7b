// SPDX-License-Identifier: GPL-3.0-or-later
// The countdown reads a clock that keeps counting while the machine sleeps,
// so a run lasts its minutes of real time however late its ticks come; the
// 1-second window timer only refreshes what is shown. A Pomodoro ends with
// the question whether it was done; a break of its own length may follow.
#include "app/countdown/timer.h"

#include <string>
#include <vector>

#include "app/countdown/tray.h"
#include "app/dialogs/version_check.h"
#include "app/files/file_sync.h"
#include "app/files/month_stats.h"
#include "app/marks/scores.h"
#include "app/state/app.h"
#include "app/state/day_record.h"
#include "app/state/event_log.h"
#include "app/state/ids.h"
#include "app/view/pages.h"
#include "app/view/render.h"
#include "app/view/sheet_page.h"
#include "cycle/countdown.h"
#include "cycle/marks.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/services.h"
#include "platform/tray.h"
#include "platform/window.h"

namespace {

constexpr int SecondMs = 1000;
constexpr int DigitWidth = 28;
constexpr int DigitHeight = 56;
constexpr int BlankDigitX = 280;
constexpr int MarkerX = 1;
constexpr int MarkerWidth = 7;
constexpr int MarkerHeight = 21;
// The sounds lie in the working directory, where the user may replace them.
constexpr const char* TickingSound = "sound/ding.wav";
constexpr const char* AlarmSound = "sound/ringin.wav";

std::string inWorkDir(const App& a, const char* rel) {
    std::string path = a.workDir + plat::pathSeparator();
    for (const char* c = rel; *c; ++c) path += *c == '/' ? plat::pathSeparator() : *c;
    return path;
}

constexpr const char* NotOnTodoText = "You can start the Timer\nwhen you are in To-do Sheet.\n\nOperation aborted.";
constexpr const char* EmptyTaskText = "Timer can not be started on tasks with no description.\nOperation aborted.";
constexpr const char* PastSheetText =
    "Timer can be started only on tasks of today's To-do list.\nThe current To-do list refers to a day in the "
    "past.\n\nYou may want to:\n- Create a New To-do list or \n- re-Open the one of today (if exists) or \n- Import "
    "a task description list from an old To-do list.\n\nOperation aborted.";
constexpr const char* DoneTaskQuestion =
    "The selected task is marked as done.\nTo start the Timer remove the 'done' score first.\n\nDo you want to "
    "remove it now?";
constexpr const char* BreakOverText = "It's time to start a new Pomodoro!";

int markerY(int line) { return RowHeight * line + 55; }

void startSecondTimer(App& a) {
    a.timer.timerHandle = plat::setTimer(TimerCountdown, SecondMs) ? TimerCountdown : 0;
    if (a.timer.timerHandle) a.timer.everCreated = true;
}

void armNextTick(App& a) {
    if (a.timer.timerHandle) plat::setTimer(TimerCountdown, nextTickDelayMs(a.timer, plat::monotonicMs()));
}

void killSecondTimer(App& a) {
    if (a.timer.timerHandle) plat::killTimer(TimerCountdown);
    a.timer.running = false;
}

void handOverUpdateCheck(App& a) {
    if (a.update.updateCheckDue) startVersionCheck(a);
}

// Sounds are opened like the data files: a pipe or a device put in a
// sound's place would keep the player waiting, and a huge file would fill
// the memory, so neither is played.
constexpr std::size_t MaxSoundBytes = 8 * 1024 * 1024;

bool soundUsable(App& a, const std::string& path) {
    std::vector<unsigned char> bytes;
    switch (plat::readRegularFile(path, MaxSoundBytes + 1, bytes)) {
        case plat::ReadResult::Missing: return false;
        case plat::ReadResult::Unreadable:
            logEvent(a, "Sound not played: " + path + ": " + plat::errorText(plat::lastError()));
            return false;
        case plat::ReadResult::Read: break;
    }
    if (bytes.size() <= MaxSoundBytes) return true;
    logEvent(a, "Sound not played: " + path + ": larger than 8 MB");
    return false;
}

void playAlarm(App& a) {
    if (!a.settings.playalarm) return;
    const std::string path = inWorkDir(a, AlarmSound);
    if (soundUsable(a, path)) plat::playSoundOnce(path);
}

// The end of a run calls the user back to the To-do Sheet.
void callUserBack(App& a, const char* title) {
    plat::setTitle(title);
    plat::restoreWindow();
    plat::flashWindow();
    showPage(a, PageTodo);
}

// The two digit cells of the timer window's face; a zero tens digit is blank.
// The face changes once a minute, so the other ticks leave it alone.
void drawFace(App& a, int minutes) {
    if (!a.gfx.timerFace || !a.gfx.digitStrip || a.gfx.faceMinutes == minutes) return;
    a.gfx.faceMinutes = minutes;
    int tens = minutes / 10, ones = minutes - 10 * tens;
    int tensX = tens == 0 ? BlankDigitX : DigitWidth * tens;
    plat::blit(a.gfx.timerFace, 0, 0, DigitWidth, DigitHeight, a.gfx.digitStrip, tensX, 0, plat::Rop::Copy);
    plat::blit(a.gfx.timerFace, DigitWidth, 0, DigitWidth, DigitHeight, a.gfx.digitStrip, DigitWidth * ones, 0,
               plat::Rop::Copy);
    plat::invalidateTimerWindow();
}

bool markerShown(const App& a) {
    return a.view.currentPage == PageTodo && a.timer.timerLine >= 0 && a.gfx.markerStrip;
}

void blinkMarker(App& a) {
    if (!markerShown(a)) return;
    a.timer.blinkPhase = blinkPhaseAt(a.timer.secondsGone);
    int y = markerY(a.timer.timerLine);
    blitBoth(a, PageTodo, MarkerX, y, MarkerWidth, MarkerHeight, a.gfx.markerStrip, 0,
             MarkerHeight * a.timer.blinkPhase, plat::Rop::Copy);
    invalidateRect(a, MarkerX, y, MarkerX + MarkerWidth, y + MarkerHeight);
}

void clearTimeDisplays(App& a) {
    if (a.timer.timerLine == -1 || !a.gfx.created) return;
    for (int p = 0; p < 3; ++p) restoreRectOn(a, p, 4, 4, 56, 56);
    int y = markerY(a.timer.timerLine);
    restoreRectOn(a, PageTodo, MarkerX, y, MarkerWidth, MarkerHeight);
    invalidateRect(a, MarkerX, y, MarkerX + MarkerWidth, y + MarkerHeight);
}

std::string taskQuestion(App& a) {
    const char* text = a.todo.lines.lineText[a.timer.timerLine];
    int len = textLength(text);
    std::string task = len ? std::string(text, len) : std::string("(no description)");
    return "Task: " + task + "\n\nPomodoro done?";
}

void recordAnswer(App& a, int answer) {
    if (answer == plat::IdYes) {
        addScore(a, a.timer.timerLine, MarkPomodoroOld, !a.timer.endsSameDay);
        a.sheetModified = true;
    } else if (answer == plat::IdNo) {
        // The abandoned count is saved with the sheet; unsaved, it would be
        // lost at exit.
        countUp(a.tally.abandonedCount);
        a.sheetModified = true;
    }
}

void startBreakIfDue(App& a) {
    int minutes = breakAfter(a.tally.pomodoroCount, breakMinutes(a));
    if (minutes == 0) return;
    beginCount(a.timer, minutes, plat::monotonicMs());
    a.timer.running = true;
    startSecondTimer(a);
    openTimerWindow(a);
}

void endPomodoro(App& a) {
    a.timer.inPomodoro = false;
    playAlarm(a);
    announceRunOut(a, true);
    callUserBack(a, "* Time *");
    int answer = plat::messageBox({taskQuestion(a), "Time-out elapsed", plat::MbYesNoCancel | plat::MbIconQuestion});
    // The notification asked the same; it goes with the answer.
    plat::withdrawDesktopNotification();
    recordAnswer(a, answer);
    copyTallyToMonth(a);
    refreshBadPomsIndicator(a, true);
    // Each Pomodoro's count reaches the month file as it ends (a stopped one
    // too, below).
    saveMonthStats(a);
    showTime(a, -1, 0);
    a.timer.timerLine = -1;
    plat::setTitle(MainTitle);
    plat::showCaret();
    plat::setCursor(plat::Cursor::Arrow);
    closeTimerWindow(a);
    startBreakIfDue(a);
    handOverUpdateCheck(a);
    plat::setForegroundWindow();
}

void endBreak(App& a) {
    playAlarm(a);
    announceRunOut(a, false);
    callUserBack(a, MainTitle);
    plat::messageBox({BreakOverText, MainTitle, plat::MbIconInformation});
    plat::withdrawDesktopNotification();
    closeTimerWindow(a);
}

// The refusals of a start request, in their order; false when refused.
bool startAllowed(App& a) {
    if (a.view.currentPage != PageTodo) {
        plat::messageBox({NotOnTodoText, MainTitle, plat::MbIconWarning});
        return false;
    }
    if (a.todo.lines.lineText[a.view.currentLine][0] == 0) {
        plat::messageBox({EmptyTaskText, ProductName, plat::MbIconWarning});
        return false;
    }
    if (!isTodaysSheet(a)) {
        plat::messageBox({PastSheetText, ProductName, plat::MbIconWarning});
        return false;
    }
    a.timer.endsSameDay = endsBeforeMidnight(a);
    if (isLineDone(a, a.view.currentLine)) {
        if (plat::messageBox({DoneTaskQuestion, ProductName, plat::MbYesNo | plat::MbIconInformation}) == plat::IdYes)
            cancelLastScore(a);
        return false;
    }
    if (a.timer.running) {
        logEvent(a, "Timer already running!");
        return false;
    }
    return true;
}

void markDayUsed(App& a) {
    // The flag is saved with the sheet, so its first setting is a change to save.
    if (!a.tally.dayUsed) a.sheetModified = true;
    a.tally.dayUsed = 1;
    if (sheetOwnsTodaysRecord(a)) a.month.day[a.todayIndex].dayUsed = 1;
}

}  // namespace

int pomodoroMinutes(const App& a) { return countdownMinutes(a.settings.pomtimerminutes); }

int breakMinutes(const App& a) { return countdownMinutes(a.settings.breaktimerminutes); }

void startTimer(App& a) {
    // A Pomodoro started after midnight belongs to the new day.
    followDayChange(a);
    if (!startAllowed(a)) return;
    logEvent(a, "Start Timer");
    if (a.settings.playticking) {
        const std::string path = inWorkDir(a, TickingSound);
        if (soundUsable(a, path)) plat::playSoundLoop(path);
    }
    beginCount(a.timer, pomodoroMinutes(a), plat::monotonicMs());
    a.timer.running = true;
    a.timer.inPomodoro = true;
    a.timer.timerLine = a.view.currentLine;
    startSecondTimer(a);
    showTime(a, a.timer.minutesLeft, 0);
    openTimerWindow(a);
    markDayUsed(a);
    plat::setCursor(plat::Cursor::AppStarting);
    plat::setForegroundWindow();
}

void stopTimer(App& a) {
    killSecondTimer(a);
    showTime(a, -1, 0);
    a.timer.timerLine = -1;
    plat::setTitle(MainTitle);
    plat::showCaret();
    selectLine(a, a.view.currentLine);
    a.timer.blinkPhase = 0;
    plat::stopSound();
    plat::setCursor(plat::Cursor::Arrow);
    showPage(a, PageTodo);
    closeTimerWindow(a);
    if (a.timer.inPomodoro) {
        a.timer.inPomodoro = false;
        countUp(a.tally.abandonedCount);
        a.sheetModified = true;
        copyTallyToMonth(a);
        refreshBadPomsIndicator(a, true);
        saveMonthStats(a);
    }
    handOverUpdateCheck(a);
}

void toggleTimer(App& a) {
    if (a.timer.running) stopTimer(a);
    else startTimer(a);
}

namespace {
// Up to the next whole minute only the title's dots and the marker's blink
// change; where the platform shows those itself, the timer sleeps till then.
// It is handed each second's title and blink, as a tick would show them.
void carrySeconds(App& a) {
    const TimerState& t = a.timer;
    plat::SecondsShow show;
    show.timerId = TimerCountdown;
    show.startedMs = t.startedMs;
    SecondsToMinute seconds = secondsToNextMinute(t);
    show.firstSecond = seconds.first;
    show.endSecond = seconds.end;
    int shown = shownMinutes(t.minutesLeft);
    static_assert(CountdownTitlePhases == plat::SecondsShow::TitleCount);
    for (int phase = 0; phase < CountdownTitlePhases; ++phase)
        show.titles[phase] = countdownTitle(t.inPomodoro, shown, phase);
    for (int s = seconds.first; s < seconds.end; ++s) {
        show.titleOf[s - seconds.first] = static_cast<std::uint8_t>(titlePhaseAt(s));
        show.markerPhaseOf[s - seconds.first] = static_cast<std::uint8_t>(blinkPhaseAt(s));
    }
    if (t.inPomodoro && markerShown(a)) {
        show.marker = a.gfx.markerStrip;
        show.markerX = MarkerX;
        show.markerY = markerY(t.timerLine);
        show.markerWidth = MarkerWidth;
        show.markerHeight = MarkerHeight;
    }
    plat::carrySeconds(show);
}
}  // namespace

void timerTick(App& a) {
    TimerState& t = a.timer;
    if (!t.running) return;
    followClock(t, plat::monotonicMs());
    showTime(a, t.minutesLeft, titlePhaseAt(t.secondsGone));
    if (t.minutesLeft > 0) {
        armNextTick(a);
        carrySeconds(a);
        return;
    }
    killSecondTimer(a);
    plat::stopSound();
    if (t.inPomodoro) endPomodoro(a);
    else endBreak(a);
}

void showTime(App& a, int minutes, int phase) {
    refreshTray(a, minutes);
    if (minutes < 0) {
        clearTimeDisplays(a);
        return;
    }
    int shown = shownMinutes(minutes);
    plat::setTitle(countdownTitle(a.timer.inPomodoro, shown, phase));
    if (a.timer.inPomodoro) blinkMarker(a);
    drawFace(a, shown);
}

bool endsBeforeMidnight(App& a) {
    plat::LocalTime now = plat::localTime();
    if (now.hour <= 22) return true;
    return now.minute + pomodoroMinutes(a) < 60;
}
