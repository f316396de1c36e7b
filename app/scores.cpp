// SPDX-License-Identifier: GPL-3.0-or-later
// The marks beside each To-do task, the day's counters they feed, and the
// copy of those counters into today's record of the month: the commands that
// ask, draw and save around the marks model.
#include "app/scores.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/event_log.h"
#include "app/file_sync.h"
#include "app/pages.h"
#include "app/render.h"
#include "app/timer.h"
#include "cycle/marks.h"
#include "platform/modal.h"
#include "platform/services.h"
#include "platform/window.h"

namespace {

constexpr int CellLeft = 445;
constexpr int CellSize = 28;
constexpr int CellRowOffset = 55;  // a cell stands 5 pixels above its text row
constexpr int ScoreBandWidth = 225;
constexpr int TextAreaWidth = 385;

constexpr const char* NotOnTodoText = "Scores can be added when you are in To-do Sheet.\n\nOperation aborted.";
constexpr const char* PastSheetText =
    "Scores can be added only on tasks of today's To-do list.\nThe current To-do list refers to a day in the "
    "past.\n\nYou may want to:\n- Create a New To-do list or \n- re-Open the one of today (if exists) or \n- Import "
    "a task description list from an old To-do list.\n\nOperation aborted.";
constexpr const char* FullLineText = "No more scores can be added to this task.";
constexpr const char* DoneLineQuestion =
    "This task is marked as done.\nTo change its scores first remove the 'done' score.\nRemove the done score?";
constexpr const char* NoScoreText = "This task has no score.\nOperation aborted.";
constexpr const char* SkippedMarksHead = "Some marks in this To-do Sheet file were skipped:\n\n";
constexpr const char* SkippedMarksTail =
    "\n\nA task holds at most 8 marks and none after its done mark, so the file is damaged. The next save writes "
    "the sheet without the skipped marks.";

int cellX(int k) { return CellLeft + CellSize * k; }
int cellY(int row) { return CellRowOffset + RowHeight * row; }

void warn(const char* text) { plat::messageBox({text, ProductName, plat::MbIconWarning}); }

// Column of the mark's sprite in the mark picture; unknown bytes use the pencil.
int spriteColumn(unsigned char mark) {
    switch (mark) {
        case 'x':
        case 'X': return 28;
        case '\'': return 56;
        case 'v':
        case 'V': return 84;
        case '-': return 112;
        default: return 0;
    }
}

bool parseSheetDate(const std::string& title, int& y, int& m, int& d) {
    return std::sscanf(title.c_str(), "DailyTask_%d-%d-%d", &y, &m, &d) == 3;
}

// Erases a rectangle of the To-do pictures from their clean skins.
void eraseTodo(App& a, int x, int y, int w, int h) { eraseOn(a, PageTodo, x, y, w, h); }

// The mask cuts a black hole into the paper, the sprite then fills it.
void drawMarkSprite(App& a, int line, int k, unsigned char mark) {
    if (!a.gfx.created) return;
    int x = cellX(k), y = cellY(line), sx = spriteColumn(mark);
    blitBoth(a, PageTodo, x, y, CellSize, CellSize, a.gfx.markPicture, sx, CellSize, plat::Rop::And);
    blitBoth(a, PageTodo, x, y, CellSize, CellSize, a.gfx.markPicture, sx, 0, plat::Rop::Or);
    invalidateRect(a, x, y, x + CellSize, y + CellSize);
}

// A mark's picture in its cell; a done mark also strikes the text through.
void drawMarkOnSheet(App& a, int line, int k, unsigned char mark) {
    if (strikesText(mark)) drawDoneStrike(a, line);
    drawMarkSprite(a, line, k, mark);
}

// A removed mark's picture goes; a removed done mark also takes the strike
// off the text, and the indicator follows the counters.
void showRemovedMark(App& a, int line, unsigned char mark) {
    if (strikesText(mark)) redrawLineText(a, line);
    if (mark == MarkPomodoro || mark == MarkPomodoroOld || mark == MarkInternal || mark == MarkExternal ||
        strikesText(mark))
        refreshBadPomsIndicator(a, true);
}

// Removes the last mark of a line. The done question of addScore removes the
// mark of the line it was asked about, which need not be the current line.
void cancelLastScoreOn(App& a, int line) {
    int n = a.todo.scores.count[line];
    if (n < 1) {
        plat::messageBox({NoScoreText, MainTitle, plat::MbIconInformation});
        return;
    }
    a.sheetModified = true;
    unsigned char mark = removeLastMark(a.todo.scores, a.tally, line);
    showRemovedMark(a, line, mark);
    restoreRect(a, cellX(n - 1), cellY(line), CellSize, CellSize);
}

// Ctrl+I and Ctrl+E during a Pomodoro go to the task being worked on.
int interruptionTarget(const App& a) { return a.timer.inPomodoro ? a.timer.timerLine : a.view.currentLine; }

void addAndRefresh(App& a, int line, unsigned char mark) {
    // A mark made after midnight, outside a Pomodoro, is the new day's.
    if (!a.timer.inPomodoro) followDayChange(a);
    addScore(a, line, mark, true);
    a.sheetModified = true;
    refreshBadPomsIndicator(a, true);
}

}  // namespace

int addScore(App& a, int line, unsigned char mark, bool checkDate) {
    if (line < 0 || line >= LineCount || mark == 0) return -1;
    if (a.view.currentPage != PageTodo) {
        warn(NotOnTodoText);
        return -1;
    }
    if (checkDate && !isTodaysSheet(a)) {
        warn(PastSheetText);
        return -1;
    }
    int k = a.todo.scores.count[line];
    switch (addMark(a.todo.scores, a.tally, line, mark)) {
        case MarkResult::LineFull: warn(FullLineText); return -1;
        case MarkResult::LineDone:
            if (plat::messageBox({DoneLineQuestion, ProductName, plat::MbYesNo | plat::MbIconInformation}) ==
                plat::IdYes)
                cancelLastScoreOn(a, line);
            return -1;
        case MarkResult::Added: break;
    }
    drawMarkOnSheet(a, line, k, mark);
    copyTallyToMonth(a);
    return 0;
}

void addPomodoroMark(App& a) { addAndRefresh(a, a.view.currentLine, MarkPomodoro); }

void addInternalInterruption(App& a) { addAndRefresh(a, interruptionTarget(a), MarkInternal); }

void addInterruptionOnCurrentLine(App& a) {
    if (!a.timer.inPomodoro) followDayChange(a);
    addScore(a, a.view.currentLine, MarkInternal, true);
    a.sheetModified = true;
}

void addExternalInterruption(App& a) { addAndRefresh(a, interruptionTarget(a), MarkExternal); }

void markTaskDone(App& a) {
    if (!a.timer.inPomodoro) followDayChange(a);
    addScore(a, a.view.currentLine, MarkDone, true);
    a.sheetModified = true;
}

void cancelLastScore(App& a) { cancelLastScoreOn(a, a.view.currentLine); }

void clearAllScores(App& a) {
    int line = a.view.currentLine;
    if (a.todo.scores.count[line] < 1) {
        plat::messageBox({NoScoreText, MainTitle, plat::MbIconInformation});
        return;
    }
    std::memset(a.todo.scores.cell[line], 0, CellCount);
    a.todo.scores.count[line] = 0;
    restoreRect(a, CellLeft, cellY(line), ScoreBandWidth, RowHeight);
}

void clearTaskText(App& a) {
    // With the statistics page shown no text page is being edited.
    if (!a.view.editingEnabled || !a.view.edited) return;
    SheetLines& s = *a.view.edited;
    int line = a.view.currentLine;
    a.sheetModified = true;
    std::memset(s.lineText[line], 0, LineBytes);
    s.lineLength[line] = 0;
    s.caretColumn[line] = 0;
    a.view.caretX = TextLeft;
    restoreRect(a, TextLeft, rowY(line), TextAreaWidth, RowHeight);
    plat::setCaretPos(TextLeft, a.view.caretY);
}

bool isTodaysSheet(App& a) {
    if (a.sheetFileTitle.empty()) return true;
    int y = 0, m = 0, d = 0;
    if (!parseSheetDate(a.sheetFileTitle, y, m, d)) {
        logEvent(a, "Error sscanf");
        return false;
    }
    // Today is the run's day: the day a Pomodoro running over midnight
    // started on, until the new day begins (followDayChange).
    return y == a.todayYear && m == a.todayMonth && d == a.todayIndex + 1;
}

bool endsBeforeMidnight(App& a) {
    plat::LocalTime now = plat::localTime();
    if (now.hour <= 22) return true;
    return now.minute + pomodoroMinutes(a) < 60;
}

namespace {
// The indicator's box, erased before each redraw; its text starts at x 456.
constexpr int TallyLeft = 440, TallyTop = 4, TallyWidth = 120, TallyHeight = 25, TallyTextX = 456;
}  // namespace

plat::TextFit tallyTextFit() { return {"bad poms: 100%", TallyLeft + TallyWidth - 4 - TallyTextX}; }

void refreshBadPomsIndicator(App& a, bool invalidate) {
    copyTallyToMonth(a);
    if (!a.gfx.created) return;
    int p = badPomsPercent(a);
    // Erase even without invalidating, so a shorter text leaves no tail of the old one.
    eraseTodo(a, TallyLeft, TallyTop, TallyWidth, TallyHeight);
    blitBoth(a, PageTodo, 450, 4, 100, 5, a.gfx.badPomsBar, 100 - p, 0, plat::Rop::Copy);
    char text[32];
    int n = std::snprintf(text, sizeof text, "bad poms: %d%%", p);
    selectFontBoth(a, PageTodo, a.gfx.smallFont);
    plat::textOut(surf(a, PageTodo, FocusedPage), TallyTextX, 9, text, n);
    plat::textOut(surf(a, PageTodo, DimmedPage), TallyTextX, 9, text, n);
    selectFontBoth(a, PageTodo, a.gfx.sheetFont);
    if (invalidate && a.view.currentPage == PageTodo)
        invalidateRect(a, TallyLeft, TallyTop, TallyLeft + TallyWidth, TallyTop + TallyHeight);
}

void drawDoneStrike(App& a, int line) {
    if (a.view.currentPage != PageTodo || !a.gfx.created) return;
    int len = std::clamp<int>(a.todo.lines.lineLength[line], 0, LineBytes);
    int width = 0;
    for (int i = 0; i < len; ++i) width += widthOf(a, static_cast<unsigned char>(a.todo.lines.lineText[line][i]));
    int y = RowHeight * line + 70;
    selectPenBoth(a, PageTodo, a.gfx.pens[PenBlack1]);
    lineBoth(a, PageTodo, TextLeft, y, TextLeft + width, y);
    selectPenBoth(a, PageTodo, a.gfx.pens[PenGrey1]);
    invalidateRect(a, TextLeft, y, TextLeft + width, RowHeight * line + 101);
}

void redrawLineText(App& a, int line) {
    int y = rowY(line);
    restoreRect(a, TextLeft, y, TextAreaWidth, RowHeight);
    const char* text = a.todo.lines.lineText[line];
    int len = textLength(text), x = TextLeft;
    for (int i = 0; i < len; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        drawCharOn(a, a.view.currentPage, x, y, c);
        x += widthOf(a, c);
    }
    invalidateRect(a, TextLeft, y, TextLeft + TextAreaWidth, y + RowHeight);
    // The redraw leaves the caret at the end of the line; its column follows,
    // so that typing goes where the caret is drawn.
    if (line == a.view.currentLine && a.view.edited == &a.todo.lines) {
        a.view.caretX = x;
        a.view.caretY = y;
        a.todo.lines.caretColumn[line] = len;
    }
}

// Today's month record is the day the program started on. Only the sheet of
// that day (or a new sheet, saved under today's name) may write into it, so
// an old sheet opened for a look cannot overwrite today's figures. The start
// day and not the clock decides, as a run past midnight keeps recording into
// the day it started on.
bool sheetOwnsTodaysRecord(const App& a) {
    if (a.todayIndex < 0 || a.todayIndex > 30) return false;
    if (a.sheetFileTitle.empty()) return true;
    int y = 0, m = 0, d = 0;
    if (!parseSheetDate(a.sheetFileTitle, y, m, d)) return false;
    return y == a.todayYear && m == a.todayMonth && d == a.todayIndex + 1;
}

namespace {
constexpr std::size_t CounterBytes = sizeof(DayTally);

// Byte 0 is the day-used flag; the other bytes are counters.
DayTally sumOf(const DayTally& base, const DayTally& own) {
    DayTally out;
    auto* o = reinterpret_cast<std::uint8_t*>(&out);
    auto* b = reinterpret_cast<const std::uint8_t*>(&base);
    auto* t = reinterpret_cast<const std::uint8_t*>(&own);
    o[0] = static_cast<std::uint8_t>(b[0] | t[0]);
    for (std::size_t i = 1; i < CounterBytes; ++i) o[i] = countSum(b[i], t[i]);
    return out;
}

// What the record holds beyond the sheet's own counts, never below zero.
DayTally beyondSheet(const DayTally& record, const DayTally& own) {
    DayTally out;
    auto* o = reinterpret_cast<std::uint8_t*>(&out);
    auto* r = reinterpret_cast<const std::uint8_t*>(&record);
    auto* t = reinterpret_cast<const std::uint8_t*>(&own);
    o[0] = r[0];
    for (std::size_t i = 1; i < CounterBytes; ++i) o[i] = static_cast<std::uint8_t>(r[i] > t[i] ? r[i] - t[i] : 0);
    return out;
}
}  // namespace

void copyTallyToMonth(App& a) {
    if (!sheetOwnsTodaysRecord(a)) return;
    a.month.day[a.todayIndex] = sumOf(a.dayBase, a.tally);
}

DayTally todaysRecord(const App& a) {
    if (a.todayIndex < 0 || a.todayIndex > 30) return DayTally{};
    return a.month.day[a.todayIndex];
}

void settleTodaysRecord(App& a, const DayTally& recordBefore) {
    if (!sheetOwnsTodaysRecord(a)) return;
    a.dayBase = beyondSheet(recordBefore, a.tally);
    copyTallyToMonth(a);
}

void takeStoredMarks(App& a) {
    SkippedMarks skipped = placeStoredMarks(a.todo.scores, a.todo.storedScoreCells);
    DayTally counted = tallyOf(a.todo.scores, a.tally.abandonedCount);
    counted.dayUsed |= a.tally.dayUsed;  // a file may say the day was used without any mark
    a.tally = counted;
    copyTallyToMonth(a);
    if (skipped.total == 0) return;
    std::string lines;
    for (int j = 0; j < LineCount; ++j) {
        int lost = skipped.perLine[j];
        if (lost > 0)
            lines += "\nline " + std::to_string(j + 1) + ": " + std::to_string(lost) + (lost == 1 ? " mark" : " marks");
    }
    logEvent(a, "Marks skipped: " + std::to_string(skipped.total));
    plat::messageBox({SkippedMarksHead + a.sheetFilePath + "\n" + lines + SkippedMarksTail, ProductName,
                      plat::MbIconWarning, a.gfx.created});
}

void drawAllMarks(App& a) {
    for (int j = 0; j < LineCount; ++j)
        for (int k = 0; k < a.todo.scores.count[j] && k < CellCount; ++k) drawMarkOnSheet(a, j, k, a.todo.scores.cell[j][k]);
}

int badPomsPercent(const App& a) { return abandonedPercent(a.tally); }
