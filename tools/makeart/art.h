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

} // namespace art
