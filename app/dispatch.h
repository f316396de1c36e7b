// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's one dispatcher. What the program "sends" to its own
// window is a direct call of it, which runs to its end before the caller
// goes on.
#pragma once
#include <string>

#include "app/ids.h"
#include "platform/events.h"

struct App;

std::string dispatch(App& a, const plat::Event& e);
void sendCommand(App& a, int id);
void sendChar(App& a, unsigned char c);
void sendUser(App& a, int message, int wparam);
void sendKeyDown(App& a, int vk);
void sendKeyUp(App& a, int vk);
