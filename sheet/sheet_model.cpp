// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheet/sheet_model.h"

#include <cstring>


// Measures and clears page lines; the search stops at 60 bytes, since a full line has no zero
// byte.
int textLength(const char* line) {
    const void* zero = std::memchr(line, 0, LineBytes);
    return zero ? static_cast<int>(static_cast<const char*>(zero) - line) : LineBytes;
}

void clearLines(SheetLines& s) { s = SheetLines{}; }

