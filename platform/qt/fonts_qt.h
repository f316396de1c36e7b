#pragma once
#include <QFont>
#include <QString>

namespace plat::qt {

// The installed face that stands in for a face name the program asks for.
QString resolveFace(const QString& face);
void installFontSubstitutes();

}  // namespace plat::qt
