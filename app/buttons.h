// SPDX-License-Identifier: GPL-3.0-or-later
// The eleven picture buttons drawn on the sheet, and their tooltips.
#pragma once
#include "platform/types.h"

struct App;

struct WindowButton {
    int picture;
    plat::Rect rect;
    const char* tip;
};
extern const WindowButton WindowButtons[11];

void setUpWindowButtons(App& a);
void trackWindowButton(App& a, int x, int y, int down);
void showHelpMenu(App& a);
void runButtonAction(App& a, int index);
