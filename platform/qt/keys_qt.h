// Key presses as the program's dispatcher takes them: Windows virtual-key
// codes, modifier flags and the character codes a key types.
#pragma once
#include <string>

class QKeyEvent;

namespace plat::qt {
// The virtual-key code of a Qt key, or 0 for a key the program ignores.
int virtualKey(int key);
int keyMods(const QKeyEvent* e);
bool isSystemKey(int mods);
std::string typedCodes(const QKeyEvent* e, int mods);
}  // namespace plat::qt
