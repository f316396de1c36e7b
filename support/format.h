// SPDX-License-Identifier: GPL-3.0-or-later
// printf-style formatting into a string, for the short lines of the event
// log and the check-up's file name.
#pragma once
#include <cstdio>
#include <string>

template <typename... Args>
std::string formatText(const char* fmt, Args... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}
