// SPDX-License-Identifier: GPL-3.0-or-later
// The program without a desktop, set up one way for the tests, the fuzz
// targets, the benchmarks and the tools: the window backend (Qt's offscreen
// platform unless a real display is wanted), a temporary folder with the
// working directory and a real settings file, a scripted user, and a fresh
// program state started as a user's would be.
#pragma once
#include <memory>
#include <string>

#include "app/state/app.h"
#include "platform/modal.h"

namespace world {

// Makes the window backend, once per process (Qt allows one application
// object). offscreen chooses Qt's offscreen platform whatever the
// environment says; otherwise the display the environment names is used, as
// the benchmarks do under a virtual X server so that their windows are real.
bool startBackend(bool offscreen, int argc = 0, char** argv = nullptr);

// A temporary folder of its own: work/ is the working directory, config/
// holds the settings store, data/ is XDG_DATA_HOME and cache/ is
// XDG_CACHE_HOME, so that nothing reaches the user's own files.
struct Site {
    std::string root, work, config;
    std::string path(const std::string& rel) const { return work + "/" + rel; }
};

// Makes the folder as $TMPDIR/klemmora-<name>-XXXXXX (/tmp without TMPDIR),
// points the settings store at config/ and the process at work/. The root is
// empty when the folder could not be made.
Site makeSite(const std::string& name);
void makeWorkFolders(const Site& site);  // dailytask/ and stats/
// Names the working directory in the settings store, as the set-up program does.
void nameWorkDir(const Site& site);
// Removes the folder, also where a test took the rights away.
void removeSite(const Site& site);

// Fills in a user who answers every message box with boxAnswer, dismisses
// menus, cancels dialogs and the file chooser, and installs it with a URL
// sink that opens nothing. Callers then replace the parts they script.
void installQuietUser(plat::ScriptedUser& user, int boxAnswer);

// Start-up and window creation as for a user, then the focus. False when
// the main window could not be made.
bool startProgram(App& a);
// Throws the program away: its timers, its state, its windows.
void endProgram(std::unique_ptr<App>& app);
// Takes back what a world set on the platform: the scripted user, the URL
// sink, the clocks, unattended mode; the process goes back to /tmp.
void resetPlatform();

}  // namespace world

std::string readAll(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);
