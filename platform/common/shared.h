// SPDX-License-Identifier: GPL-3.0-or-later
// What every backend of the platform layer does the same way, written once
// on the layer's own interface (no toolkit, no system headers).
#pragma once
#include "platform/modal.h"

namespace plat::common {

// The answer a message box gets while nobody is there to see it (the program
// saving on its way out): the most cautious of its buttons. The box's text
// goes to the error stream, so that nothing it said is lost.
int unattendedAnswer(const MessageBoxSpec& spec);

// Closes every window, the caret, the tray icon and the running copy's
// socket or pipe, stops the sound and lets the closing be handled: the part
// of a backend's reset that only uses the layer's own calls.
void closeEverything();

}  // namespace plat::common
