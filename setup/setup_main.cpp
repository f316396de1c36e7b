// SPDX-License-Identifier: GPL-3.0-or-later
// klemmora-setup: prepares a user's working directory once. It names the
// folder in the settings store when none is named yet, makes the folders the
// program expects, and installs the sounds and the offline help pages. It
// never overwrites what is already there, so running it again is harmless.
#include <QCoreApplication>
#include <QSettings>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "setup/prepare.h"

namespace {

constexpr const char* HelpText =
    "Usage: klemmora-setup [--help]\n"
    "Prepares the working directory of Klemmora for this user: names it in the\n"
    "settings file when none is named yet (default ~/.local/share/Klemmora),\n"
    "makes its folders and installs the sounds and the offline help pages.\n"
    "Nothing that is already there is overwritten.\n";

// Only what reached the standard output counts as said.
int finishOutput(int code) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return code;
    std::fprintf(stderr, "klemmora-setup: cannot write to the standard output: %s\n", std::strerror(errno));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
        if (!help || argc > 2) {
            std::fprintf(stderr, "klemmora-setup: unexpected argument '%s'\nTry 'klemmora-setup --help'.\n",
                         argv[help ? 2 : 1]);
            return 2;
        }
        std::fputs(HelpText, stdout);
        return finishOutput(0);
    }
    QCoreApplication app(argc, argv);
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Klemmora", "klemmora");
    setup::Prepared p = setup::prepareWorkDir(store);
    for (const QString& e : p.errors) std::fprintf(stderr, "klemmora-setup: %s\n", qPrintable(e));
    // Said once it is written: a failed run names only what failed.
    if (!p.ok()) return 1;
    std::printf("Klemmora working directory: %s\nSettings file: %s\n", qPrintable(p.workDir),
                qPrintable(store.fileName()));
    return finishOutput(0);
}
