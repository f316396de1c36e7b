// SPDX-License-Identifier: GPL-3.0-or-later
// The line editor: typing, deleting, caret keys and caret placement by click.
#pragma once

struct App;

void selectLine(App& a, int row);
void insertCharAtCaret(App& a, unsigned char c);
void onCharMessage(App& a, unsigned char c);
// Caret and editing keys; returns true when the key was one of them.
bool onEditKey(App& a, int vk);
void insertTabBlanks(App& a);       // MsgInsertTab
void deleteBeforeCaretQuiet(App& a);  // MsgDeleteBeforeCaret
void placeCaretByLeftClick(App& a, int x, int y);
// Returns false when the click is outside the rows (no context menu then).
bool placeCaretByRightClick(App& a, int x, int y);
void placeCaret(App& a);  // moves the shown caret to (caretX, caretY)
