// SPDX-License-Identifier: GPL-3.0-or-later
// Qt Multimedia and Qt Network, with the audio libraries and the Kerberos
// and proxy libraries they pull in, take a few megabytes and a share of the
// start-up that many runs never need: a sound plays only where the user
// switched one on and the working folder holds it, and the version check
// runs now and then. So the program's calls into them live in two small
// modules beside the program, loaded the first time they are needed.
#pragma once
#include <QObject>
#include <QString>
#include <cstddef>
#include <string>

#include "platform/services.h"

namespace plat::qt {

// Raised whenever a module's table changes, so a stale module left in an
// installed tree is refused rather than called wrongly.
constexpr int ModuleVersion = 2;

struct SoundModule {
    int version;
    // The effect object is the backend's; the module makes it on first use.
    void (*play)(QObject*& effect, const QString& absolutePath, bool loop);
    void (*stop)(QObject* effect);
};

struct HttpModule {
    int version;
    HttpReply (*get)(const std::string& url, const std::string& userAgent, std::size_t maxBytes, int timeoutMs,
                     const std::atomic<bool>* cancel);
};

// A module's table, loaded on first use (from any thread); null when the
// module cannot be loaded (said once on standard error).
const SoundModule* soundModule();
const HttpModule* httpModule();

}  // namespace plat::qt
