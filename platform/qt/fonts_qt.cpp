#include "platform/qt/fonts_qt.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <thread>

namespace plat::qt {

namespace {
// The sheet's face names come from Windows; on this platform free look-alikes
// from the distribution's font packages stand in for them.
const QHash<QString, QString>& substitutes() {
    static const QHash<QString, QString> map = {
        {"bradley hand itc", "Breip"},
        {"arial", "Liberation Sans"},
        {"times new roman", "Liberation Serif"},
        {"trebuchet ms", "Liberation Sans"},
        {"ms sans serif", "Liberation Sans"},
        {"courier new", "Liberation Mono"},
    };
    return map;
}
}  // namespace

QString resolveFace(const QString& face) {
    if (QFontDatabase::hasFamily(face)) return face;
    auto it = substitutes().find(face.toLower());
    if (it != substitutes().end()) return it.value();
    return face;  // fontconfig picks its own stand-in
}

void installFontSubstitutes() {
    for (auto it = substitutes().begin(); it != substitutes().end(); ++it)
        QFont::insertSubstitution(it.key(), it.value());
}

}  // namespace plat::qt

namespace plat::qt {

namespace {
// Heap-held and joined by finishFontWarmUp: a thread still inside Qt at the
// process's end would outlive Qt's own statics.
std::thread*& warmUpThread() {
    static std::thread* t = nullptr;
    return t;
}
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
