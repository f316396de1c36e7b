#include "platform/qt/fonts_qt.h"

#include <QFontDatabase>
#include <QHash>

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
