// SPDX-License-Identifier: GPL-3.0-or-later
// The sound module: QSoundEffect, loaded when the program first plays a sound.
#include <QSoundEffect>
#include <QUrl>

#include "platform/qt/modules.h"

namespace {

void play(QObject*& effect, const QString& absolutePath, bool loop) {
    if (!effect) effect = new QSoundEffect;
    auto* e = static_cast<QSoundEffect*>(effect);
    e->setSource(QUrl::fromLocalFile(absolutePath));
    e->setLoopCount(loop ? QSoundEffect::Infinite : 1);
    e->play();
}

void stop(QObject* effect) {
    if (effect) static_cast<QSoundEffect*>(effect)->stop();
}

const plat::qt::SoundModule table{plat::qt::ModuleVersion, play, stop};

}  // namespace

extern "C" Q_DECL_EXPORT const plat::qt::SoundModule* klemmora_sound_module() { return &table; }
