// SPDX-License-Identifier: GPL-3.0-or-later
// The end of the process or of the desktop session, as the program learns
// of it: a termination signal, a hang-up, an interrupt from the terminal, or
// the session manager asking its programs to save before a logout.
#pragma once
#include <functional>
#include <string>

namespace plat {

// From now on the handler runs on the UI thread, in the event loop, each
// time SIGTERM, SIGHUP or SIGINT arrives or the desktop session asks to save
// before it ends. The reason names what happened ("SIGTERM", "logout", ...).
// Signals that come together are all handed over; only a signal that finds
// an earlier one still unread after a few seconds (the UI thread is stuck)
// ends the process the ordinary way. Where the toolkit ends the process
// itself (its display connection is lost), the handler runs once more
// before the process goes. An empty handler gives the signals their
// ordinary effect back.
void watchSessionEnd(std::function<void(const std::string& reason)> handler);

// While set, message boxes are not shown: nobody is there to answer them.
// Their text goes to standard error and each gets its most cautious answer
// (No of Yes/No, Cancel where there is one, otherwise OK).
void setUnattended(bool on);

}  // namespace plat
