// SPDX-License-Identifier: GPL-3.0-or-later
// The byte scrambling of every data file of the program.
#pragma once
#include <cstddef>
#include <cstdint>

// A file-format constant: files scrambled with another key do not read back.
extern const char ScrambleKey[9];

int scrambleBlock(const std::uint8_t* source, std::uint8_t* destination, std::uint32_t count);
int unscrambleBlock(const std::uint8_t* source, std::uint8_t* destination, std::uint32_t count);
