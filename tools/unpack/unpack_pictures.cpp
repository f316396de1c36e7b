// SPDX-License-Identifier: GPL-3.0-or-later
// Build step: unpacks the large PNG pictures into the program's picture
// folder. Usage: klemmora_unpack_pictures <output folder> <png>...
#include <QFileInfo>
#include <QImage>
#include <cstdio>

#include "platform/qt/unpacked_picture.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <output folder> <png>...\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const QString in = QString::fromLocal8Bit(argv[i]);
        QImage img(in);
        const QString target = out + "/" + QFileInfo(in).completeBaseName() + ".rgb32";
        if (img.isNull() || !plat::qt::writeUnpacked(img, target)) {
            std::fprintf(stderr, "cannot unpack %s into %s\n", argv[i], qPrintable(target));
            return 1;
        }
    }
    return 0;
}
