#pragma once
#include <QFont>
#include <QString>

namespace plat::qt {

// The installed face that stands in for a face name the program asks for.
QString resolveFace(const QString& face);
void installFontSubstitutes();
// Loads the font configuration and the handwriting face on another thread,
// so that the first sheet font is made quickly.
void warmUpFonts();
// Waits for the warm-up to end.
void finishFontWarmUp();

}  // namespace plat::qt
