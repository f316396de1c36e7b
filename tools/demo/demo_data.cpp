// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a believable day and month into a working directory, through the
// program's own operations, for the screenshots of the README.
// Usage: klemmora_demo   (the working directory is the one named in the settings store)
#include <cstdio>
#include <string>

#include "app/core/dispatch.h"
#include "app/core/startup.h"
#include "app/editing/editor.h"
#include "app/files/daily_task.h"
#include "app/files/inventory_file.h"
#include "app/files/month_stats.h"
#include "app/marks/scores.h"
#include "app/state/app.h"
#include "app/view/pages.h"
#include "app/view/sheet_page.h"
#include "platform/events.h"
#include "platform/modal.h"
#include "storage/month_stats.h"
#include "tests/world/world.h"

namespace {

// Typing starts at the left edge of the row, so the caret's row, its x position and its stored
// column are all set before the first character. The unsigned cast keeps bytes above 127 from
// turning negative.
void typeLine(App& a, int row, const std::string& text) {
    selectLine(a, row);
    a.view.caretY = rowY(row);
    a.view.caretX = TextLeft;
    a.view.edited->caretColumn[row] = 0;
    for (char c : text) sendChar(a, static_cast<unsigned char>(c));
}

// Keys run from left to right, and a character outside the five cases does nothing. The row is
// selected first because four of the five operations take no row.
void marks(App& a, int row, const std::string& keys) {
    selectLine(a, row);
    for (char k : keys) {
        switch (k) {
            case 'X': addScore(a, row, 'X', true); break;
            case 'x': addPomodoroMark(a); break;
            case '\'': addInternalInterruption(a); break;
            case '-': addExternalInterruption(a); break;
            case 'v': markTaskDone(a); break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!world::startBackend(false, argc, argv)) return 1;
    // Declared before App, so it is destroyed after it, and installed before the program starts.
    plat::ScriptedUser quiet;
    world::installQuietUser(quiet, plat::IdNo);
    App a;
    if (!world::startProgram(a)) return 1;
    typeLine(a, 0, "Review the quarterly report draft");
    typeLine(a, 1, "Answer the mail from the printers");
    typeLine(a, 2, "Plan the team workshop agenda");
    typeLine(a, 3, "Update the project time sheet");
    typeLine(a, 4, "Read chapter 4 of the design book");
    typeLine(a, 13, "Call the bank about the card");
    typeLine(a, 14, "Fix the broken link on the web page");
    // Three scores with an internal interruption after the second, then the done mark.
    marks(a, 0, "XX'Xv");
    marks(a, 1, "X-v");
    marks(a, 2, "X'X");
    marks(a, 13, "x-");
    // Set directly because marks() has no key for an abandoned pomodoro.
    a.tally.abandonedCount = 1;
    // typeLine takes no page, so the switch has to come before the backlog is typed.
    showPage(a, PageInventory);
    const char* backlog[] = {"Write the yearly summary", "Sort the photo archive", "Learn the new spreadsheet tool",
                             "Prepare the talk for the user group", "Clean up the shared drive",
                             "Try the 52/17 rhythm for a week"};
    // The bound must match the number of backlog entries.
    for (int i = 0; i < 6; ++i) typeLine(a, i, backlog[i]);
    showPage(a, PageTodo);
    refreshBadPomsIndicator(a, false);
    saveDailyTask(a);
    saveInventory(a);
    // The days before today, as a month of work would leave them.
    const int pom[] = {6, 8, 0, 0, 7, 9, 5, 10, 8, 0, 0, 6, 11, 7, 9, 8, 0, 0, 10, 7, 6, 12, 9, 0, 0, 8, 7, 9, 6, 10, 8};
    // Today is left out, and the second bound keeps d inside the 31 entries of pom.
    for (int d = 0; d < a.todayIndex && d < 31; ++d) {
        // A zero stands for a day off, whose tally stays untouched.
        if (pom[d] == 0) continue;
        DayTally& t = a.month.day[d];
        t.dayUsed = 1;
        t.pomodoroCount = static_cast<std::uint8_t>(pom[d]);
        // Remainders vary the days but repeat on each run. For d = 5 this gives 3 abandoned, 9
        // internal, 4 external and, from 9 pomodoros, 3 done.
        t.abandonedCount = static_cast<std::uint8_t>((d * 7) % 4);
        t.internalCount = static_cast<std::uint8_t>((d * 5) % 9 + 2);
        t.externalCount = static_cast<std::uint8_t>((d * 3) % 6 + 1);
        t.doneCount = static_cast<std::uint8_t>(pom[d] / 3);
    }
    saveMonthStats(a);
    std::printf("demo data written to %s\n", a.workDir.c_str());
    return 0;
}
