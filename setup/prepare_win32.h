// SPDX-License-Identifier: GPL-3.0-or-later
// Preparing a user's working directory on Windows: shared by
// klemmora-setup.exe and by the program's first start on an account that
// has no settings yet. The sounds and the offline help pages travel inside
// the executable as resources.
#pragma once
#include <string>
#include <vector>

namespace setup {

struct PreparedDir {
    std::string workDir;
    std::vector<std::string> errors;  // one line per thing that could not be made or written
    bool ok() const { return errors.empty(); }
};

// The folder a working directory gets when the store names none: Klemmora
// in the user's local application data.
std::string defaultWorkDirWin32();
// Names the working directory in the store when none is named yet, makes the
// folders the program expects, and installs the sounds and the offline help
// pages. Nothing that is already there is overwritten, so running it again
// is harmless.
PreparedDir prepareWorkDirWin32();

}  // namespace setup
