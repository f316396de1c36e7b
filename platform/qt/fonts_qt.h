// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QFont>
#include <QString>

namespace plat::qt {

// The installed face that stands in for a face name the program asks for.
QString resolveFace(const QString& face);
// The font drawn for a face name at a cell height (ascent plus descent, in
// pixels) and a weight: the named face when installed, else its stand-in,
// at the stand-in's share of the size. Kerning is off: the sheet lays text
// out one character at a time.
QFont sheetFace(const QString& face, int height, int weight);
void installFontSubstitutes();
// Reads the font configuration on another thread while Qt starts.
void warmUpFontConfig();
// Waits for the warm-up to end.
void finishFontWarmUp();
// Waits for the fonts made ahead; with drop, also throws away those nobody
// took.
void finishFontPrefetch(bool drop);

}  // namespace plat::qt
