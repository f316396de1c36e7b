// SPDX-License-Identifier: GPL-3.0-or-later
// The month statistics file: read at start, written at exit.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cycle/tally.h"

std::string monthStatsFileName(const std::string& workDir, int year, int month);
// Reads a month file's records into out (a short file leaves the rest zero).
// found tells whether there was a file; false when something is there but
// could not be read.
bool readMonthStatsFile(const std::string& path, MonthStats& out, bool& found);
// A file's bytes as the month's records (a short file leaves the rest zero).
void decodeMonthStats(const std::vector<unsigned char>& bytes, MonthStats& out);
// The records as the file holds them: one scrambled 496-byte block.
void encodeMonthStats(const MonthStats& m, std::uint8_t (&block)[sizeof(MonthStats)]);
