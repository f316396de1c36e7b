// SPDX-License-Identifier: GPL-3.0-or-later
// The line editor: typing, deleting, caret keys and caret placement by click.
#pragma once

#include "app/state/app.h"

void insertCharAtCaret(App& a, unsigned char c);
// A typed character. With Ctrl held it is a shortcut's control character,
// which is not text: then nothing is typed and true is returned, and the
// command layer runs the shortcut.
bool onCharMessage(App& a, unsigned char c);
// Caret and editing keys; returns true when the key was one of them.
bool onEditKey(App& a, int vk);
void insertTabBlanks(App& a);       // MsgInsertTab
void deleteBeforeCaretQuiet(App& a);  // MsgDeleteBeforeCaret
void clearTaskText(App& a);  // CmdClearText, and the cut of a line
void placeCaretByLeftClick(App& a, int x, int y);
// Returns false when the click is outside the rows (no context menu then).
bool placeCaretByRightClick(App& a, int x, int y);
