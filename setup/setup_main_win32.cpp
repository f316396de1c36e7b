// klemmora-setup.exe: prepares a user's working directory once. It names the
// folder in the registry when none is named yet, makes the folders the
// program expects, and installs the sounds and the offline help pages. It
// never overwrites what is already there, so running it again is harmless.
#include <cstdio>

#include "setup/prepare_win32.h"

int main() {
    setup::PreparedDir p = setup::prepareWorkDirWin32();
    for (const std::string& e : p.errors) std::fprintf(stderr, "klemmora-setup: %s\n", e.c_str());
    std::printf("Klemmora working directory: %s\nSettings: HKEY_CURRENT_USER\\SOFTWARE\\klemmora\n",
                p.workDir.c_str());
    return p.ok() ? 0 : 1;
}
