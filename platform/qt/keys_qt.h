// SPDX-License-Identifier: GPL-3.0-or-later
// Key presses as the program's dispatcher takes them: Windows virtual-key
// codes, modifier flags and the character codes a key types.
#pragma once
#include <string>

class QKeyEvent;
class QString;

namespace plat::qt {
// The virtual-key code of a Qt key, or 0 for a key the program ignores.
int virtualKey(int key);
int keyMods(const QKeyEvent* e);
bool isSystemKey(int mods);
std::string typedCodes(const QKeyEvent* e, int mods);
// Text as the bytes it types: a character without a Windows-1252 byte types
// one '?', as a paste does; control characters type nothing.
std::string windows1252Text(const QString& text);
}  // namespace plat::qt
