// SPDX-License-Identifier: GPL-3.0-or-later
// Files on Windows. Replacing a file always goes through a temporary file in
// the same folder, flushed to disk and moved over the old one with
// MoveFileExA, so a failed or interrupted save never damages the old file.
// Error numbers are the C library's (the logic tells "nothing there" by
// ENOENT on every platform); the text of an error is the system's own.
#include <windows.h>
#include <shlobj.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/files.h"
#include "platform/testing.h"
#include "platform/win32/win32_state.h"

namespace plat {

namespace {

win32::FileError& lastErr() { return win32::Win32State::fileError(); }

int errnoOf(DWORD e) {
    switch (e) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
        case ERROR_INVALID_DRIVE: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT: return EACCES;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        default: return EIO;
    }
}

bool failWith(DWORD e) {
    lastErr() = {errnoOf(e), e};
    return false;
}
bool fail() { return failWith(GetLastError()); }

void failKind(int code) { lastErr() = {code, 0}; }

bool isSeparator(char c) { return c == '/' || c == '\\'; }

std::string folderOf(const std::string& path) {
    auto slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writeAll(HANDLE h, const void* data, std::size_t size) {
    auto* p = static_cast<const char*>(data);
    while (size > 0) {
        DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(h, p, chunk, &written, nullptr)) return false;
        p += written;
        size -= written;
    }
    return true;
}

// A save's temporary file: the file's name, this, and six letters or digits.
constexpr const char* TemporaryInfix = ".saving-";
// A temporary file this much older than the file just saved is no save in
// progress, even one of a second copy of the program.
constexpr ULONGLONG StaleAfter100ns = 600ULL * 10000000ULL;

ULONGLONG ticksOf(const FILETIME& t) { return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// A save killed before its move leaves its temporary file beside the real
// file; a later save of the same file removes the ones that are stale.
void removeStaleTemporaries(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA saved{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &saved)) return;
    const std::string folder = folderOf(path);
    const std::string prefix = nameOf(path) + TemporaryInfix;
    WIN32_FIND_DATAA e{};
    HANDLE find = FindFirstFileA((path + TemporaryInfix + "*").c_str(), &e);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = e.cFileName;
        if (name.size() != prefix.size() + 6 || (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (ticksOf(saved.ftLastWriteTime) > ticksOf(e.ftLastWriteTime) + StaleAfter100ns)
            DeleteFileA((folder + "\\" + name).c_str());
    } while (FindNextFileA(find, &e));
    FindClose(find);
}

std::string randomLetters() {
    static const char set[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    auto& gen = win32::Win32State::nameDice();
    std::string s(6, 'a');
    for (char& c : s) c = set[gen() % (sizeof set - 1)];
    return s;
}

HANDLE createTemporary(const std::string& path, std::string& tmp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = path + TemporaryInfix + randomLetters();
        HANDLE h = CreateFileA(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return h;
    }
    return INVALID_HANDLE_VALUE;
}

// A symbolic link is followed to the file it stands for, so a save replaces
// the target and leaves the link (into a synced folder, say) alone.
std::string finalPath(const std::string& path) {
    DWORD attrs = GetFileAttributesA(path.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return path;
    char buf[MAX_PATH * 4];
    DWORD n = GetFinalPathNameByHandleA(h, buf, sizeof buf, FILE_NAME_NORMALIZED);
    CloseHandle(h);
    return n > 0 && n < sizeof buf ? std::string(buf, n) : path;
}

// No file can be at the path: nothing by that name, or a folder on the way
// that is not there. Nothing of the user's is there to lose.
bool nothingThere(DWORD e) {
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_DIRECTORY ||
           e == ERROR_INVALID_NAME;
}

}  // namespace

int lastError() { return lastErr().code; }

std::string errorText(int code) {
    switch (code) {
        case ErrIsPipe: return "a pipe, not a file";
        case ErrIsDevice: return "a device, not a file";
        case ErrIsSocket: return "a socket, not a file";
        default: break;
    }
    const win32::FileError last = lastErr();
    if (code == last.code && last.system != 0) {
        char* text = nullptr;
        DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, last.system, 0, reinterpret_cast<char*>(&text), 0, nullptr);
        std::string s = n && text ? std::string(text, n) : std::string();
        if (text) LocalFree(text);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
        if (!s.empty()) return s;
    }
    return std::strerror(code);
}

// Windows writes "\\" and takes "/" as well.
char pathSeparator() { return '\\'; }
const char* pathSeparators() { return "\\/"; }

bool setCurrentDir(const std::string& path) { return SetCurrentDirectoryA(path.c_str()) || fail(); }

std::string currentDir() {
    DWORD n = GetCurrentDirectoryA(0, nullptr);
    if (n == 0) return {};
    std::string s(n, '\0');
    n = GetCurrentDirectoryA(n, s.data());
    s.resize(n);
    return s;
}

bool makeDir(const std::string& path) {
    if (CreateDirectoryA(path.c_str(), nullptr)) return true;
    DWORD e = GetLastError();
    if (e == ERROR_ALREADY_EXISTS && isDirectory(path)) return true;
    return failWith(e);
}

bool makeDirs(const std::string& path) {
    if (path.empty()) return true;
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && !isSeparator(path[at])) continue;
        std::string part = path.substr(0, at);
        // A drive ("C:") or a server's name stands above any folder.
        if (part.back() == ':' || isSeparator(part.back()) || isDirectory(part)) continue;
        if (!makeDir(part)) return false;
    }
    return true;
}

bool isDirectory(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool fileExists(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

ReadResult readRegularFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& out) {
    out.clear();
    // Only "nothing there" counts as missing; every other failure is kept
    // apart, so that a file that is there is never taken for an empty one.
    DWORD attrs = GetFileAttributesA(path.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
        DWORD e = GetLastError();
        failWith(e);
        return nothingThere(e) ? ReadResult::Missing : ReadResult::Unreadable;
    }
    if (attrs & FILE_ATTRIBUTE_DIRECTORY) {
        failKind(EISDIR);
        return ReadResult::Unreadable;
    }
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        failWith(e);
        return nothingThere(e) ? ReadResult::Missing : ReadResult::Unreadable;
    }
    DWORD type = GetFileType(h);
    if (type != FILE_TYPE_DISK) {
        failKind(type == FILE_TYPE_PIPE ? ErrIsPipe : ErrIsDevice);
        CloseHandle(h);
        return ReadResult::Unreadable;
    }
    out.resize(maxBytes);
    std::size_t got = 0;
    while (got < maxBytes) {
        DWORD want = maxBytes - got > 0x40000000 ? 0x40000000 : static_cast<DWORD>(maxBytes - got);
        DWORD n = 0;
        if (!ReadFile(h, out.data() + got, want, &n, nullptr)) {
            fail();
            CloseHandle(h);
            out.clear();
            return ReadResult::Unreadable;
        }
        if (n == 0) break;
        got += n;
    }
    out.resize(got);
    CloseHandle(h);
    return ReadResult::Read;
}

bool readFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& out) {
    return readRegularFile(path, maxBytes, out) == ReadResult::Read;
}

bool writeFileAtomic(const std::string& linkOrPath, const void* data, std::size_t size, bool* created) {
    if (created) *created = false;
    const std::string path = finalPath(linkOrPath);
    if (isDirectory(path)) {
        failKind(EISDIR);
        return false;
    }
    std::string tmp;
    HANDLE h = createTemporary(path, tmp);
    if (h == INVALID_HANDLE_VALUE) return fail();
    if (created) *created = true;
    bool ok = writeAll(h, data, size) && FlushFileBuffers(h);
    DWORD err = ok ? 0 : GetLastError();
    CloseHandle(h);
    // WRITE_THROUGH: the call returns once the move itself is on disk.
    if (ok && !MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        err = GetLastError();
    }
    if (!ok) {
        DeleteFileA(tmp.c_str());
        return failWith(err);
    }
    removeStaleTemporaries(path);
    return true;
}

bool writeFilePlain(const std::string& path, const void* data, std::size_t size) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail();
    bool ok = writeAll(h, data, size);
    if (!ok) fail();
    CloseHandle(h);
    return ok;
}

bool fileTimes(const std::string& path, std::uint64_t& size, std::int64_t& mtimeNs) {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d)) return fail();
    size = (static_cast<std::uint64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
    // FILETIME counts 100-nanosecond steps from 1601.
    std::uint64_t t = (static_cast<std::uint64_t>(d.ftLastWriteTime.dwHighDateTime) << 32) |
                      d.ftLastWriteTime.dwLowDateTime;
    mtimeNs = (static_cast<std::int64_t>(t) - 116444736000000000LL) * 100;
    return true;
}

std::string hostName() {
    char buf[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD n = sizeof buf;
    if (!GetComputerNameA(buf, &n) || n == 0) return "host";
    std::string out;
    for (DWORD i = 0; i < n; ++i) {
        char c = buf[i];
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        out += plain ? c : '_';
    }
    return out;
}

// No watcher here: the check before every save finds what another program
// changed, and it is the one that also works on network shares.
void watchPaths(const std::vector<std::string>&, std::function<void()>) {}

std::string userDataDir() {
    char buf[MAX_PATH];
    if (SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buf) == S_OK)
        return std::string(buf) + "\\Klemmora";
    return currentDir() + "\\Klemmora";
}

}  // namespace plat
