// SPDX-License-Identifier: GPL-3.0-or-later
// Logging into the run's event log.
#pragma once
#include <string>

#include "support/event_log.h"

struct App;

// Appends a line; from another thread the line is handed to the UI thread,
// which appends it, and the caller waits for that.
void logEvent(App& a, const std::string& text);
// The start-up lines and the operating-system lines of window creation.
void logStartupLines(App& a);
void logOsLines(App& a);
