// SPDX-License-Identifier: GPL-3.0-or-later
// makeart: renders every picture, the application icon and both sounds.
// Usage: makeart <resources folder>   (normally run through tools/makeart.sh)

#include "art.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // Rendering needs fonts but never a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeart <resources folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    art::makePages(out);
    art::makeSprites(out);
    art::makeButtons(out);
    art::makeAboutAndIcon(out);
    art::makeSounds(out);
    return 0;
}

QString art::picturePath(const QString &resources, int id)
{
    return resources + QStringLiteral("/pictures/%1.png").arg(id);
}

QString art::picturePath(const QString &resources, int id, int scale)
{
    if (scale == 1)
        return picturePath(resources, id);
    return resources + QStringLiteral("/pictures/%1@%2x.png").arg(id).arg(scale);
}
