// SPDX-License-Identifier: GPL-3.0-or-later
// The picture buttons live inside the page pictures; presses and releases
// are hit-tested against a fixed table, and an action runs only for a press
// and a release on the same button.
#include "app/buttons.h"

#include "app/app.h"
#include "app/clipboard.h"
#include "app/dispatch.h"
#include "app/event_log.h"
#include "app/render.h"
#include "app/scores.h"
#include "app/timer.h"
#include "platform/modal.h"
#include "platform/window.h"

// The row index, not the picture number, identifies a button: it selects the entry in
// buttons.state and gfx.buttonFace, the tooltip id and the case in runButtonAction. Moving a row
// means moving all of these with it.
const WindowButton WindowButtons[11] = {
    {126, {604, 4, 624, 24}, "Help"},
    {127, {584, 4, 604, 24}, "Go to Next page"},
    {128, {564, 4, 584, 24}, "Go to Previous page"},
    {129, {44, 28, 64, 48}, "Start/Stop Timer     [F5/F6]"},
    {130, {64, 28, 84, 48}, "Add a Pomodoro     [Ctrl+t]"},
    {131, {84, 28, 104, 48}, "Add an Internal Interruption     [Ctrl+i]"},
    {133, {104, 28, 124, 48}, "Add an External Interruption     [Ctrl+e]"},
    {132, {124, 28, 144, 48}, "Mark task as done"},
    {134, {144, 28, 164, 48}, "Copy (no need to select)"},
    {135, {164, 28, 184, 48}, "Paste"},
    {136, {184, 28, 204, 48}, "Cut (no need to select)"},
};

namespace {

void drawFace(App& a, int k, bool pressed) {
    const plat::Rect& r = WindowButtons[k].rect;
    int w = r.right - r.left, h = r.bottom - r.top;
    // Both faces lie in one picture, the pressed one directly below the released one. For a 20 by
    // 20 button the offset is 20 when pressed and 0 otherwise.
    blitBoth(a, a.view.currentPage, r.left, r.top, w, h, a.gfx.buttonFace[k], 0, pressed ? h : 0, plat::Rop::Copy);
    invalidateRect(a, r.left, r.top, r.right, r.bottom);
}

// The comparisons are strict, so edge pixels belong to no button. Help (604 to 624) and Go to Next
// page (584 to 604) share x = 604, and a click there hits neither.
bool hits(const plat::Rect& r, int x, int y) { return r.left < x && x < r.right && r.top < y && y < r.bottom; }

}  // namespace

// Without a main window this logs one failure and adds no tooltips; with one, each tooltip that
// fails is logged and the rest are still tried.
void setUpWindowButtons(App& a) {
    bool tips = plat::mainWindowExists();
    if (!tips) logEvent(a, "tt createwnd failed");
    // The faces were loaded with the page pictures and are already part of
    // every page's pictures (see loadSkin).
    for (int i = 0; i < 11; ++i)
        if (tips && !plat::addTooltip(i, WindowButtons[i].rect, WindowButtons[i].tip)) logEvent(a, "tt msg addtool failed");
}

void runButtonAction(App& a, int index) {
    switch (index) {
        case 0: showHelpMenu(a); break;
        case 1: nextPage(a); break;
        case 2: previousPage(a); break;
        case 3: toggleTimer(a); break;
        case 4: addPomodoroMark(a); break;
        case 5: addInternalInterruption(a); break;
        case 6: addExternalInterruption(a); break;
        case 7: markTaskDone(a); break;
        case 8: copyLine(a); break;
        case 9:
            // With Ctrl counted as held, the pasted characters would be taken as shortcuts.
            a.ctrlHeld = false;
            pasteText(a);
            break;
        case 10: cutLine(a); break;
        default: break;
    }
}

// State 1 means pressed and waiting for its release, 2 means released with the action started, 0
// means idle. The loop stops at the first button hit, so only buttons before it are reset on the
// way; a point outside all buttons resets all eleven.
void trackWindowButton(App& a, int x, int y, int down) {
    for (int k = 0; k < 11; ++k) {
        if (!hits(WindowButtons[k].rect, x, y)) {
            a.buttons.state[k] = 0;
            drawFace(a, k, false);
            continue;
        }
        if (down) {
            a.buttons.state[k] = 1;
            drawFace(a, k, true);
        } else if (a.buttons.state[k] == 1) {
            drawFace(a, k, false);
            // The state leaves 1 before the action runs, so another release arriving during the
            // action does not start it again.
            a.buttons.state[k] = 2;
            runButtonAction(a, k);
        } else {
            // The release hit a button that was not pressed. If button 5 was pressed and the
            // release lands on 3, the outer loop never reaches 5, so it is put back here without
            // running anything.
            for (int j = 0; j < 11; ++j) {
                if (a.buttons.state[j] != 1) continue;
                a.buttons.state[j] = 0;
                drawFace(a, j, false);
            }
        }
        return;
    }
}

void showHelpMenu(App& a) {
    logEvent(a, "Help btn");
    using plat::MenuItem;
    auto cmd = [](const char* t, int id) { return MenuItem{MenuItem::Command, t, id, false, {}}; };
    MenuItem sep{MenuItem::Separator, "", 0, false, {}};
    plat::Menu m;
    m.items = {cmd("Quick Help", CmdQuickHelp),
               cmd("Suggested Books", CmdBooks),
               cmd("Interesting Tools", CmdTools),
               cmd("Coming Soon..", CmdComingSoon),
               sep,
               MenuItem{MenuItem::Submenu, "How do I..", 0, false,
                        {cmd("Enable Timer Alarm?", CmdHelpSettings), cmd("Delete a score?", CmdHelpScores),
                         cmd("Delete a Task description?", CmdHelpScores), cmd("Change the window skin?", CmdHelpSettings)}},
               sep,
               MenuItem{MenuItem::Submenu, "Project support..", 0, false,
                        {cmd("Make a Donation", CmdDonate), cmd("Leave a Comment", CmdComment),
                         cmd("Launch a Check-Up", CmdCheckUp)}}};
    // The menu opens at the middle of the Help button, (614, 14) in its 604..624 by 4..24
    // rectangle. A result of 0 sends no command.
    int chosen = plat::trackPopupMenu(m, plat::clientToScreen({614, 14}));
    if (chosen) sendCommand(a, chosen);
}
