// SPDX-License-Identifier: GPL-3.0-or-later
// The picture buttons live inside the page pictures; presses and releases
// are hit-tested against a fixed table, and a button is pressed only by a
// press and a release on it (the command layer then runs its action).
#include "app/view/buttons.h"

#include "app/state/app.h"
#include "app/state/event_log.h"
#include "app/view/render.h"
#include "platform/window.h"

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
    blitBoth(a, a.view.currentPage, r.left, r.top, w, h, a.gfx.buttonFace[k], 0, pressed ? h : 0, plat::Rop::Copy);
    invalidateRect(a, r.left, r.top, r.right, r.bottom);
}

bool hits(const plat::Rect& r, int x, int y) { return r.left < x && x < r.right && r.top < y && y < r.bottom; }

}  // namespace

void setUpWindowButtons(App& a) {
    bool tips = plat::mainWindowExists();
    if (!tips) logEvent(a, "tt createwnd failed");
    // The faces were loaded with the page pictures and are already part of
    // every page's pictures (see loadSkin).
    for (int i = 0; i < 11; ++i)
        if (tips && !plat::addTooltip(i, WindowButtons[i].rect, WindowButtons[i].tip)) logEvent(a, "tt msg addtool failed");
}

int trackWindowButton(App& a, int x, int y, int down) {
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
            a.buttons.state[k] = 2;
            return k;
        } else {
            for (int j = 0; j < 11; ++j) {
                if (a.buttons.state[j] != 1) continue;
                a.buttons.state[j] = 0;
                drawFace(a, j, false);
            }
        }
        return -1;
    }
    return -1;
}

