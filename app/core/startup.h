// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, window creation and shutdown.
#pragma once

struct App;

// The entry routine: returns the process's exit code.
int runProgram(App& a);
// Start-up steps before the window exists (working directory, data files).
void startupLoad(App& a);
// The same after the working directory is known.
void startupLoadFiles(App& a);
// The creation sequence of the main window; false when the window can't be made.
bool createMainWindowSequence(App& a);
// What waits until the first frame is shown: the settings written at the
// start go to disk, the hidden pages are made (the tray comes after this).
void afterFirstFrame(App& a);
// The shutdown sequence (window destroyed).
void shutdownSequence(App& a);
