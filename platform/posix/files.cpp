// SPDX-License-Identifier: GPL-3.0-or-later
// Files on POSIX. Replacing a file always goes through a temporary file in
// the same folder, so a failed or interrupted save never damages the old one.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/files.h"
#include "platform/posix/posix_state.h"
#include "platform/testing.h"

namespace plat {

namespace {
int& lastErr() { return posix::PosixState::fileError(); }

bool fail() {
    lastErr() = errno;
    return false;
}

bool writeAll(int fd, const void* data, std::size_t size) {
    auto* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string folderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
// A save's temporary file: the file's name, this, and six letters or digits.
constexpr const char* TemporaryInfix = ".saving-";

// A temporary file this much older than the file just saved is no save in
// progress (a save takes milliseconds), even one of a second copy of the
// program; both times come from the same file system's clock.
constexpr time_t StaleAfterSeconds = 600;

// A save killed before its rename leaves its temporary file beside the real
// file; a later save of the same file removes the ones that are stale.
void removeStaleTemporaries(int dirFd, const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string saved = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string prefix = saved + TemporaryInfix;
    struct stat savedStat{};
    if (::fstatat(dirFd, saved.c_str(), &savedStat, AT_SYMLINK_NOFOLLOW) != 0) return;
    const int scanFd = ::dup(dirFd);
    if (scanFd < 0) return;
    DIR* dir = ::fdopendir(scanFd);
    if (!dir) {
        ::close(scanFd);
        return;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        bool suffix = true;
        for (std::size_t i = prefix.size(); i < name.size(); ++i)
            suffix &= (name[i] >= 'a' && name[i] <= 'z') || (name[i] >= 'A' && name[i] <= 'Z') ||
                      (name[i] >= '0' && name[i] <= '9');
        struct stat st{};
        if (!suffix || ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode) && savedStat.st_mtime - st.st_mtime > StaleAfterSeconds)
            ::unlinkat(dirFd, name.c_str(), 0);
    }
    ::closedir(dir);
}

// The error number that says what kind of non-file stands at a path.
int kindError(mode_t mode) {
    if (S_ISDIR(mode)) return EISDIR;
    if (S_ISFIFO(mode)) return ErrIsPipe;
    if (S_ISSOCK(mode)) return ErrIsSocket;
    return ErrIsDevice;
}

// Follows symbolic links to the name they finally stand for, so a save
// replaces the target and leaves the link (into a synced folder, say) alone.
// A relative link counts from the link's own folder.
bool resolveLinks(const std::string& path, std::string& out) {
    out = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st{};
        if (::lstat(out.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char target[PATH_MAX];
        ssize_t n = ::readlink(out.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) return fail();
        std::string next(target, static_cast<std::size_t>(n));
        out = next[0] == '/' ? next : folderOf(out) + "/" + next;
    }
    lastErr() = ELOOP;
    return false;
}

std::string randomLetters() {
    static const char set[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    auto& gen = posix::PosixState::nameDice();
    std::string s(6, 'a');
    for (char& c : s) c = set[gen() % (sizeof set - 1)];
    return s;
}

// Opens a new temporary file beside `path`. The mode goes through the umask
// as any new file's does; a replaced file's own bits are set afterwards.
int createTemporary(const std::string& path, mode_t mode, std::string& tmp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = path + TemporaryInfix + randomLetters();
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The replaced file's permission bits and owner carry over to its new
// content; a new owner is only possible with the rights for it.
void keepModeAndOwner(int fd, const struct stat& old) {
    struct stat now{};
    if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid))
        (void)::fchown(fd, old.st_uid, old.st_gid);
    ::fchmod(fd, old.st_mode & 07777);
}

}  // namespace

int lastError() { return lastErr(); }
std::string errorText(int code) {
    switch (code) {
        case ErrIsPipe: return "a pipe (FIFO), not a file";
        case ErrIsDevice: return "a device, not a file";
        case ErrIsSocket: return "a socket, not a file";
        default: return std::strerror(code);
    }
}

char pathSeparator() { return '/'; }
const char* pathSeparators() { return "/"; }

bool setCurrentDir(const std::string& path) { return ::chdir(path.c_str()) == 0 || fail(); }

std::string currentDir() {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

bool makeDir(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    if (errno == EEXIST && isDirectory(path)) return true;
    return fail();
}

bool makeDirs(const std::string& path) {
    if (path.empty()) return true;
    for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        std::string part = at == std::string::npos ? path : path.substr(0, at);
        if (!part.empty() && part.back() != '/' && !makeDir(part)) return false;
        if (at == std::string::npos) return true;
    }
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// No file can be at the path: nothing by that name, or a part of the path
// that is a file and not a folder. Nothing of the user's is there to lose.
static bool nothingThere(int error) { return error == ENOENT || error == ENOTDIR; }

ReadResult readRegularFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& out) {
    out.clear();
    // Only "nothing there" counts as missing; every other failure is kept
    // apart, so that a file that is there is never taken for an empty one.
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        lastErr() = errno;
        return nothingThere(errno) ? ReadResult::Missing : ReadResult::Unreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        lastErr() = kindError(st.st_mode);
        return ReadResult::Unreadable;
    }
    // Non-blocking, in case a pipe took the file's place since the check.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        lastErr() = errno;
        return nothingThere(errno) ? ReadResult::Missing : ReadResult::Unreadable;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        lastErr() = S_ISREG(st.st_mode) ? errno : kindError(st.st_mode);
        ::close(fd);
        return ReadResult::Unreadable;
    }
    out.resize(maxBytes);
    std::size_t got = 0;
    while (got < maxBytes) {
        ssize_t n = ::read(fd, out.data() + got, maxBytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            lastErr() = errno;
            ::close(fd);
            out.clear();
            return ReadResult::Unreadable;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    ::close(fd);
    return ReadResult::Read;
}

bool readFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& out) {
    return readRegularFile(path, maxBytes, out) == ReadResult::Read;
}

bool writeFileAtomic(const std::string& linkOrPath, const void* data, std::size_t size, bool* created) {
    if (created) *created = false;
    std::string path;
    if (!resolveLinks(linkOrPath, path)) return false;
    struct stat old{};
    const bool replacing = ::stat(path.c_str(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode)) {
        lastErr() = EISDIR;
        return false;
    }
    std::string tmp;
    int fd = createTemporary(path, replacing ? 0600 : 0666, tmp);
    if (fd < 0) return fail();
    if (created) *created = true;
    if (replacing) keepModeAndOwner(fd, old);
    bool ok = writeAll(fd, data, size) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        lastErr() = err;
        return false;
    }
    // Make the rename itself durable.
    int dfd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        removeStaleTemporaries(dfd, path);
        ::close(dfd);
    }
    return true;
}

bool writeFilePlain(const std::string& path, const void* data, std::size_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail();
    bool ok = writeAll(fd, data, size);
    if (!ok) lastErr() = errno;
    ::close(fd);
    return ok;
}

bool fileTimes(const std::string& path, std::uint64_t& size, std::int64_t& mtimeNs) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return fail();
    size = static_cast<std::uint64_t>(st.st_size);
    mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return true;
}

std::string hostName() {
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0 || !buf[0]) return "host";
    std::string out;
    for (const char* p = buf; *p; ++p) {
        char c = *p;
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        out += plain ? c : '_';
    }
    return out;
}

std::string userDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/Klemmora";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/Klemmora";
}

}  // namespace plat
