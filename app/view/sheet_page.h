// SPDX-License-Identifier: GPL-3.0-or-later
// The composition of the two text pages on their pictures: what the sheets,
// their marks and the day's tally look like. Drawing reads the records; the
// controllers change them first and then call these.
#pragma once
#include <string>

#include "app/state/app.h"

// The cells of the marks on the To-do Sheet, right of the task's text.
constexpr int CellLeft = 445;
constexpr int CellSize = 28;
constexpr int CellRowOffset = 55;  // a cell stands 5 pixels above its text row
constexpr int ScoreBandWidth = 225;
constexpr int TextAreaWidth = 385;
inline int cellX(int k) { return CellLeft + CellSize * k; }
inline int cellY(int row) { return CellRowOffset + RowHeight * row; }

// Draws the To-do Sheet's text, marks and indicator from what it holds; the
// marks are counted when a sheet is loaded (takeStoredMarks), never here.
void drawSheetLines(App& a, bool restoreFirst);
void drawInventoryLines(App& a);
void drawLineMarker(App& a, bool on);
void drawHeadings(App& a);
void drawFileTitle(App& a, const std::string& title);
void applySkinAndFont(App& a, const std::string& skin);
// Draws every picture again after the platform changed their scale.
void remakePictures(App& a);

// A mark's picture in its cell; a done mark also strikes the text through.
void drawMarkOnSheet(App& a, int line, int k, unsigned char mark);
// Draws the marks the lines hold; it counts nothing.
void drawAllMarks(App& a);
// The bad-poms bar and text from the day's tally.
void refreshBadPomsIndicator(App& a, bool invalidate);
void drawDoneStrike(App& a, int line);
void redrawLineText(App& a, int line);
// The room of the bad-poms text at its widest, for the 17-pixel font.
plat::TextFit tallyTextFit();

// Moves the line marker to a row of the shown text page.
void selectLine(App& a, int row);
void placeCaret(App& a);  // moves the shown caret to (caretX, caretY)
