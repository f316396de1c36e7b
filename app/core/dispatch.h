// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's one dispatcher. What the program "sends" to its own
// window is a direct call of it, which runs to its end before the caller
// goes on.
#pragma once
#include <string>
#include <string_view>

#include "app/state/ids.h"
#include "platform/events.h"

struct App;

std::string dispatch(App& a, const plat::Event& e);
void sendCommand(App& a, int id);
void sendChar(App& a, unsigned char c);
void sendUser(App& a, int message, int wparam);
void sendKeyDown(App& a, int vk);
void sendKeyUp(App& a, int vk);
// Types text at the caret one character message at a time, each line break
// (CR, LF or CR LF) as one Enter, up to a zero byte: what a paste with Ctrl
// held does, at the cost of the whole character path for every byte.
void typeTextByteByByte(App& a, std::string_view text);
