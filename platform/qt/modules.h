// Qt Multimedia, with the audio libraries it pulls in, takes a few megabytes
// and a share of the start-up, and a sound plays only where the user
// switched one on and the working folder holds it. So the program's calls
// into it live in a small module beside the program, loaded the first time
// a sound plays.
#pragma once
#include <QObject>
#include <QString>

namespace plat::qt {

// Raised whenever a module's table changes, so a stale module left in an
// installed tree is refused rather than called wrongly.
constexpr int ModuleVersion = 1;

struct SoundModule {
    int version;
    // The effect object is the backend's; the module makes it on first use.
    void (*play)(QObject*& effect, const QString& absolutePath, bool loop);
    void (*stop)(QObject* effect);
};

// The module's table, loaded on first use; null when the module cannot be
// loaded (said once on standard error).
const SoundModule* soundModule();

}  // namespace plat::qt
