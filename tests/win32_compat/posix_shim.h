// SPDX-License-Identifier: GPL-3.0-or-later
// The few POSIX calls the shared test fixtures use, on Windows. Included
// before every file of the Windows suite; the real program never sees it.
#pragma once
#include <direct.h>
#include <io.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

// Makes a new folder from a template ending in XXXXXX, as POSIX does. The
// letters are random (the C library's _mktemp reuses the names of removed
// folders, and each test's settings key is named after its folder).
inline char* mkdtemp(char* tmpl) {
    static const char set[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 gen{std::random_device{}()};
    const std::size_t n = std::strlen(tmpl);
    if (n < 6) return nullptr;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = n - 6; i < n; ++i) tmpl[i] = set[gen() % (sizeof set - 1)];
        if (_mkdir(tmpl) == 0) return tmpl;
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && std::getenv(name)) return 0;
    return _putenv_s(name, value);
}

inline int unsetenv(const char* name) { return _putenv_s(name, ""); }
