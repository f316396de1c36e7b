// SPDX-License-Identifier: GPL-3.0-or-later
// What a paste does to a page's lines, worked out on the bytes alone.
//
// A paste types the clipboard's text at the caret as the keyboard would, and
// a clipboard may hold megabytes while a page takes 1,500 characters. So the
// typing is first played on a copy of the lines, without drawing, quickly
// passing over runs of bytes that cannot change anything; only the outcome is
// then drawn. The typing itself is the editor's (sheet/line_editor.h).
#pragma once
#include <array>
#include <string_view>

#include "sheet/sheet_model.h"

struct PasteState {
    SheetLines lines;  // the edited page's lines: texts, lengths, caret columns
    int line = 0;      // the current line
    int caretX = TextLeft;
    int caretY = RowTop;
    bool modified = false;  // a byte reached the typing step (sets sheetModified)
    bool ended = false;     // the text's zero byte was reached
    bool afterCr = false;   // the last byte was a carriage return (CR LF is one break)
    std::array<bool, LineCount> locked{};  // done lines of page 0: only a line break acts there
    std::array<int, 256> width{};          // advance width of every byte in the page's font
};

// Plays the next piece of the text: CR, LF and CR LF are one Enter each, a
// zero byte ends the text. Returns false once no later byte can change
// anything, so the caller can stop reading the clipboard.
bool playPasted(PasteState& s, std::string_view bytes);
