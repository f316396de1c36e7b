// SPDX-License-Identifier: GPL-3.0-or-later
// The eleven picture buttons drawn on the sheet, and their tooltips.
#pragma once
#include "platform/types.h"

#include "app/state/app.h"

struct WindowButton {
    int picture;
    plat::Rect rect;
    const char* tip;
};
extern const WindowButton WindowButtons[11];

void setUpWindowButtons(App& a);
// Draws the buttons' faces for a press (down) or a release at (x, y);
// returns the button a release has pressed, or -1 for none.
int trackWindowButton(App& a, int x, int y, int down);
