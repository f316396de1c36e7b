// SPDX-License-Identifier: GPL-3.0-or-later
// Plain records shared by the program's logic and its platform layer.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct Point {
    int x = 0, y = 0;
};

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

// A calendar date and time of the local clock.
struct LocalTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
};

// Virtual key codes as the key handlers expect them (Windows numbering, so
// the numbers in the key tables mean what they say).
enum VirtualKey : int {
    VkBack = 8,
    VkTab = 9,
    VkReturn = 13,
    VkControl = 17,
    VkEscape = 27,
    VkEnd = 35,
    VkHome = 36,
    VkLeft = 37,
    VkUp = 38,
    VkRight = 39,
    VkDown = 40,
    VkDelete = 46,
    VkF1 = 112,
    VkF2 = 113,
    VkF5 = 116,
    VkF6 = 117,
    VkF9 = 120,
};

}  // namespace plat
