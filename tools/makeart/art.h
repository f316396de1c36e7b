// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Each function writes its files below the given resources folder.
namespace art {

void makePages(const QString &resources);
void makeSprites(const QString &resources);
void makeButtons(const QString &resources);
void makeAboutAndIcon(const QString &resources);
void makeSounds(const QString &resources);

QString picturePath(const QString &resources, int id);
// The copy of a picture drawn for screens of `scale` device pixels per pixel
// (the plain one at 1).
QString picturePath(const QString &resources, int id, int scale);

} // namespace art
