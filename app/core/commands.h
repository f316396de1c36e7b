// SPDX-License-Identifier: GPL-3.0-or-later
// The command table, the function keys, the Ctrl shortcuts and the context menu.
#pragma once
#include "platform/modal.h"

struct App;

void onCommand(App& a, int id);
void onKeyDown(App& a, int vk);
void onKeyUp(App& a, int vk);
// A Ctrl shortcut that arrived as a control character (one table of them
// in commands.cpp); other control characters do nothing.
void onCtrlShortcut(App& a, unsigned char code);
void showContextMenu(App& a, int x, int y);
// What a window button does once pressed; the Help button's menu.
void runButtonAction(App& a, int index);
void showHelpMenu(App& a);
// The right-click menu for the present state.
plat::Menu buildContextMenu(App& a);
