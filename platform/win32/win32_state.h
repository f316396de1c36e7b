// SPDX-License-Identifier: GPL-3.0-or-later
// What the Win32 files share among themselves: the UI thread's hidden
// window (calls from other threads and the session's end arrive there) and
// the answer a message box gets while nobody is there to see it.
#pragma once
#include <windows.h>

#include <string>

#include "platform/modal.h"

namespace plat::win32 {

// Makes the hidden window on the UI thread; the backend calls it at start.
// Safe to call again.
void ensureCallWindow();
HWND callWindow();
// Whether the program runs unattended (saving on its way out).
bool unattended();
// Runs the program's session-end handler (on the UI thread).
void runSessionEnd(const std::string& reason);

// Windows-1252 text <-> UTF-16, the way the system's own "A" calls would
// convert it on a Western machine, whatever this machine's code page is.
std::wstring cp1252ToWide(const std::string& bytes);
std::string wideToCp1252(const wchar_t* text, std::size_t count);  // '?' for characters without a byte

}  // namespace plat::win32
