// klemmora-setup: prepares a user's working directory once. It names the
// folder in the settings store when none is named yet, makes the folders the
// program expects, and installs the sounds and the offline help pages. It
// never overwrites what is already there, so running it again is harmless.
#include <QCoreApplication>
#include <QSettings>
#include <cstdio>

#include "setup/prepare.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Klemmora", "klemmora");
    setup::Prepared p = setup::prepareWorkDir(store);
    for (const QString& e : p.errors) std::fprintf(stderr, "klemmora-setup: %s\n", qPrintable(e));
    std::printf("Klemmora working directory: %s\nSettings file: %s\n", qPrintable(p.workDir),
                qPrintable(store.fileName()));
    return p.ok() ? 0 : 1;
}
