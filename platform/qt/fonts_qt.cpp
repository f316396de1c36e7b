// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/fonts_qt.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <malloc.h>
#include <thread>

#include <fontconfig/fontconfig.h>

#include "platform/qt/qt_state.h"

namespace plat::qt {

namespace {
// The sheet's face names come from Windows; on this platform free look-alikes
// from the distribution's font packages stand in for them. A stand-in whose
// letters run larger than the named face's is drawn at a share of the size,
// one share for each of the sheet's sizes (20, 17 and 12 pixels).
struct StandIn {
    const char* family;
    int sizePercent[3];
};

const QHash<QString, StandIn>& substitutes() {
    static const QHash<QString, StandIn> map = {
        {"bradley hand itc", {"Breip", {95, 95, 100}}},
        {"arial", {"Liberation Sans", {100, 100, 100}}},
        {"times new roman", {"Liberation Serif", {100, 100, 100}}},
        {"trebuchet ms", {"Liberation Sans", {100, 100, 100}}},
        {"ms sans serif", {"Liberation Sans", {100, 100, 100}}},
        {"courier new", {"Liberation Mono", {100, 100, 100}}},
    };
    return map;
}

int sizePercent(const QString& face, const QString& family, int height) {
    if (family == face) return 100;
    auto it = substitutes().find(face.toLower());
    if (it == substitutes().end()) return 100;
    const int* p = it.value().sizePercent;
    return height >= 19 ? p[0] : height >= 15 ? p[1] : p[2];
}
}  // namespace

QString resolveFace(const QString& face) {
    if (QFontDatabase::hasFamily(face)) return face;
    auto it = substitutes().find(face.toLower());
    if (it != substitutes().end()) return QString::fromLatin1(it.value().family);
    return face;  // fontconfig picks its own stand-in
}

QFont sheetFace(const QString& face, int height, int weight) {
    QString family = resolveFace(face);
    int percent = sizePercent(face, family, height);
    QFont f(family);
    f.setPixelSize(100);
    f.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
    // A height asks for the whole character cell, ascent plus descent, as
    // the sheet's layout expects; Qt's pixel size is the em, so scale it.
    QFontMetrics pm(f);
    int cell = pm.ascent() + pm.descent();
    int pixel = cell > 0 ? (height * percent + cell / 2) / cell : height * percent / 100;
    f.setPixelSize(qMax(1, pixel));
    f.setKerning(false);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

void installFontSubstitutes() {
    for (auto it = substitutes().begin(); it != substitutes().end(); ++it)
        QFont::insertSubstitution(it.key(), QString::fromLatin1(it.value().family));
}

}  // namespace plat::qt

namespace plat::qt {

// Heap-held and joined here: a thread still inside a library at the
// process's end would outlive that library's own statics.
void finishFontWarmUp() {
    std::thread*& c = backend().fontConfigWarmUp;
    if (c && c->joinable()) c->join();
}

// fontconfig reads its configuration and caches (several milliseconds) the
// first time anyone asks it anything, and Qt asks only once the sheet's
// first font is made. Nothing of Qt is needed for it, so it can start
// before the Qt application and overlap Qt's own start.
void warmUpFontConfig() {
    std::thread*& c = backend().fontConfigWarmUp;
    if (!c) c = new std::thread([] { FcInit(); });
}

void finishFontPrefetch(bool drop) {
    auto& b = backend();
    if (b.fontMaker) {
        if (b.fontMaker->joinable()) b.fontMaker->join();
        delete b.fontMaker;
        b.fontMaker = nullptr;
        // The thread's own malloc arena keeps what its font engines freed
        // as it ended; those pages go back to the system rather than stay idle.
        malloc_trim(0);
    }
    if (!drop) return;
    for (MadeFont& m : b.madeFonts) deleteFont(m.font);
    b.madeFonts.clear();
}

}  // namespace plat::qt
