// SPDX-License-Identifier: GPL-3.0-or-later
// Every data file of the program is scrambled byte by byte with a fixed key
// and a two-bit carry taken from the previous scrambled byte. The carry
// comes from the scrambled side in both directions, so any prefix of a
// scrambled block unscrambles on its own (a short file still reads).
#include "storage/scramble.h"

const char ScrambleKey[9] = "klemmora";

namespace {

std::uint8_t rotateLeft3(std::uint8_t v) { return static_cast<std::uint8_t>((v << 3) | (v >> 5)); }
std::uint8_t rotateRight3(std::uint8_t v) { return static_cast<std::uint8_t>((v >> 3) | (v << 5)); }
std::uint8_t keyByte(std::uint32_t i) { return static_cast<std::uint8_t>(ScrambleKey[i % 8]); }

}  // namespace

int scrambleBlock(const std::uint8_t* source, std::uint8_t* destination, std::uint32_t count) {
    std::uint8_t carry = 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        auto t = static_cast<std::uint8_t>((keyByte(i) ^ source[i]) + carry);
        std::uint8_t s = rotateLeft3(t);
        destination[i] = s;
        carry = s & 3;
    }
    return 0;
}

int unscrambleBlock(const std::uint8_t* source, std::uint8_t* destination, std::uint32_t count) {
    std::uint8_t carry = 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Keep the scrambled byte first: source and destination may be the same block.
        std::uint8_t s = source[i];
        auto t = static_cast<std::uint8_t>(rotateRight3(s) - carry);
        destination[i] = keyByte(i) ^ t;
        carry = s & 3;
    }
    return 0;
}
