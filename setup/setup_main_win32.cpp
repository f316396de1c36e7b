// SPDX-License-Identifier: GPL-3.0-or-later
// klemmora-setup.exe: prepares a user's working directory once. It names the
// folder in the registry when none is named yet, makes the folders the
// program expects, and installs the sounds and the offline help pages. It
// never overwrites what is already there, so running it again is harmless.
// A program for the desktop: it tells its result in a box, or, started with
// /S (as the installer starts it), says nothing and tells it by its exit code.
#include <windows.h>

#include <cstring>
#include <string>

#include "setup/prepare_win32.h"

namespace {

std::wstring wide(const std::string& s) {
    int n = MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

bool silent(const char* commandLine) {
    for (const char* p = commandLine; p && *p; ++p)
        if ((*p == '/' || *p == '-') && (p[1] == 'S' || p[1] == 's') && (p[2] == '\0' || p[2] == ' ')) return true;
    return false;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    setup::PreparedDir p = setup::prepareWorkDirWin32();
    if (!silent(commandLine)) {
        std::string text;
        if (p.ok()) {
            text = "Klemmora is ready to start.\n\nWorking directory:\n" + p.workDir +
                   "\n\nSettings: HKEY_CURRENT_USER\\SOFTWARE\\klemmora";
        } else {
            text = "Klemmora's working directory could not be prepared completely:\n";
            for (const std::string& e : p.errors) text += "\n- " + e;
            text += "\n\nWorking directory:\n" + p.workDir;
        }
        MessageBoxW(nullptr, wide(text).c_str(), L"Klemmora set-up",
                    MB_OK | (p.ok() ? MB_ICONINFORMATION : MB_ICONWARNING) | MB_SETFOREGROUND);
    }
    return p.ok() ? 0 : 1;
}
