// SPDX-License-Identifier: GPL-3.0-or-later
// The calls only the tests, the benchmarks and the fuzzers make: they hold
// the clocks, stand in for the user, put the backend back between cases and
// read what it shows. Every backend implements them; the program never calls
// them, and the layer table keeps it so.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/modal.h"
#include "platform/surface.h"
#include "platform/types.h"
#include "platform/window.h"

namespace plat {

// ---- putting the backend back ---------------------------------------------

// Puts the backend back as initBackend left it: closes every window, stops
// the timers and the sound, and forgets the dispatcher, the scripted user,
// the test clocks, the URL sink and a posted quit. The application object
// stays. Tests call it between cases so that nothing leaks into the next.
void resetBackend();

// ---- standing in for the clocks, the user and the desktop -----------------

// Holds the monotonic clock still, to be moved by hand; nullopt gives the
// real one back.
void setMonotonicOverride(std::optional<std::int64_t> ms);
// Sets the wall clock; nullopt gives the real one back.
void setClockOverride(std::optional<LocalTime> t);
// Answers message boxes, menus and dialogs; nullptr: the real user.
void setScriptedUser(const ScriptedUser* user);
// Receives opened addresses instead of a browser; empty: the browser.
void setUrlSink(std::function<void(const std::string&)> sink);

// ---- files, the settings store and the running copy -----------------------

bool setCurrentDir(const std::string& path);
std::string currentDir();
// Reads a whole regular file of at most maxBytes; true only when it was read.
bool readFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& out);
// Opens the store anew inside the given folder (each run gets its own).
void storeUseFolder(const std::string& folder);
// The socket (pipe on Windows) of the working directory's running copy: in
// the user's runtime folder, named from the folder's canonical path. Empty
// when there is no private runtime folder.
std::string instanceSocketPath(const std::string& workDir);
// Sends one line to the running copy of the working directory and waits a
// little for its answer, which is returned ("" when none came); false when
// no copy runs there.
bool sendInstanceLine(const std::string& workDir, const std::string& line, std::string* answer = nullptr);

// ---- what the backend shows -----------------------------------------------

// The path of the sound started last and not stopped.
std::string soundPlaying();
// What a font is drawn with: "<family> <pixel size>px stretch <per cent>%".
std::string fontDescription(const Font* f);
// One pixel of a picture, packed 0xRRGGBB.
std::uint32_t pixelAt(const Surface* s, int x, int y);
// Whether the window's outline covers the client point.
bool windowShapeContains(int x, int y);
// The pixels the main window was asked to repaint so far (summed rectangle
// areas), for measurements.
std::uint64_t invalidatedPixels();
Point clientSize();
Cursor cursor();
bool caretVisible();
Point caretPos();
bool timerActive(int id);
int timerInterval(int id);  // milliseconds it was last set to; 0 when it never was
bool timerWindowOpen();
std::string timerWindowTitle();
bool noticeWindowOpen();
bool trayIconExists();

}  // namespace plat
