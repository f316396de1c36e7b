#include "platform/qt/fonts_qt.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <thread>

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

namespace {
// Heap-held and joined by finishFontWarmUp: a thread still inside Qt at the
// process's end would outlive Qt's own statics.
std::thread*& warmUpThread() { return backend().fontWarmUp; }
}  // namespace

void finishFontWarmUp() {
    std::thread*& t = warmUpThread();
    if (t && t->joinable()) t->join();
}

void warmUpFonts() {
    std::thread*& t = warmUpThread();
    if (t) return;
    t = new std::thread([] {
        // The font database and fontconfig are shared by all threads; the
        // first use reads the whole configuration and the font files.
        QFont f(resolveFace("Bradley Hand ITC"));
        f.setPixelSize(20);
        QFontMetrics(f).horizontalAdvance(QStringLiteral("Pomodoro 0123456789"));
        f.setBold(true);
        QFontMetrics(f).horizontalAdvance(QStringLiteral("To Do Today"));
    });
}

}  // namespace plat::qt
