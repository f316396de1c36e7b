// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-line copy, cut and paste through the system clipboard.
#pragma once
#include <string_view>

struct App;

void copyLine(App& a);
void cutLine(App& a);
void pasteText(App& a);
// Types text at the caret one character message at a time, each line break
// (CR, LF or CR LF) as one Enter, up to a zero byte: what a paste does, at
// the cost of the whole character path for every byte.
void typeTextByteByByte(App& a, std::string_view text);
