// The month statistics file: read at start, written at exit.
#pragma once
#include <string>

#include "cycle/tally.h"

struct App;

std::string monthStatsFileName(const std::string& workDir, int year, int month);
// Reads a month file's records into out (a short file leaves the rest zero).
// found tells whether there was a file; false when something is there but
// could not be read.
bool readMonthStatsFile(const std::string& path, MonthStats& out, bool& found);
// The read is armed before the window exists and done, in one go, during
// window creation, so the file's records are in memory before the window is
// shown (a missing file gives zeros).
void beginMonthStatsRead(App& a);
void finishMonthStatsRead(App& a);
// Returns true when the file was written. A file that exists but could not
// be read is never replaced by a month of zeros.
bool saveMonthStats(App& a);
