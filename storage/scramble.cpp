#include "storage/scramble.h"

const char ScrambleKey[9] = "klemmora";

int scrambleBlock(const std::uint8_t*, std::uint8_t*, std::uint32_t) { return 0; }
int unscrambleBlock(const std::uint8_t*, std::uint8_t*, std::uint32_t) { return 0; }
