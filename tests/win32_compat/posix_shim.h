// The few POSIX calls the shared test fixtures use, on Windows. Included
// before every file of the Windows suite; the real program never sees it.
#pragma once
#include <direct.h>
#include <io.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <string>

// Makes a new folder from a template ending in XXXXXX, as POSIX does.
inline char* mkdtemp(char* tmpl) {
    const std::size_t n = std::strlen(tmpl);
    if (n < 6) return nullptr;
    std::string keep(tmpl);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::memcpy(tmpl, keep.c_str(), n + 1);
        if (_mktemp_s(tmpl, n + 1) != 0) return nullptr;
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
