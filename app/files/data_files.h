// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing the data files (daily-task sheets, the inventory, the
// month statistics). A file that is there but cannot be read is reported by
// name once and is never written over for the rest of the run: an empty page
// saved over it would destroy the user's data.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/files.h"

struct App;

// Reads the file. Missing is silent; Unreadable shows a message made of
// `headline`, the file's path and the reason, and keeps the file unwritten.
plat::ReadResult readDataFile(App& a, const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& out,
                              const std::string& headline, int icon);

// True when the file could not be read in this run.
bool isKeptUnwritten(const App& a, const std::string& path);

// Writes the file, making any missing folder of its path first. A file kept
// unwritten is refused. Every failure shows `headline` with the path and the
// cause, and logs the failed step; returns true when the file was written.
// When the file could not even be created, `openHeadline` (if given) heads
// the message instead.
bool writeDataFile(App& a, const std::string& path, const void* data, std::size_t size, const std::string& headline,
                   const std::string& openHeadline = {});

// What an error message says about a file: its path and the reason.
std::string fileAndReason(const std::string& path, int error);
