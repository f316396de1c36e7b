// SPDX-License-Identifier: GPL-3.0-or-later
// The month statistics file of the run: read at start, written at exit.
#pragma once
#include "storage/month_stats.h"

struct App;

// The read is armed before the window exists and done, in one go, during
// window creation, so the file's records are in memory before the window is
// shown (a missing file gives zeros).
void beginMonthStatsRead(App& a);
void finishMonthStatsRead(App& a);
// Returns true when the file was written. A file that exists but could not
// be read is never replaced by a month of zeros.
bool saveMonthStats(App& a);
