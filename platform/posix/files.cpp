// Files on POSIX. Replacing a file always goes through a temporary file in
// the same folder, so a failed or interrupted save never damages the old one.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace plat {

namespace {
thread_local int lastErr = 0;

bool fail() {
    lastErr = errno;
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

}  // namespace

int lastError() { return lastErr; }
std::string errorText(int code) { return std::strerror(code); }

bool setCurrentDir(const std::string& path) { return ::chdir(path.c_str()) == 0 || fail(); }

std::string currentDir() {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

bool makeDir(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) == 0) return true;
    if (errno == EEXIST && isDirectory(path)) return true;
    return fail();
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool readFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& out) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail();
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        lastErr = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return false;
    }
    out.resize(maxBytes);
    std::size_t got = 0;
    while (got < maxBytes) {
        ssize_t n = ::read(fd, out.data() + got, maxBytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    ::close(fd);
    return true;
}

bool writeFileAtomic(const std::string& path, const void* data, std::size_t size, bool* created) {
    if (created) *created = false;
    if (isDirectory(path)) {
        lastErr = EISDIR;
        return false;
    }
    std::string tmp = path + TemporaryInfix + "XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return fail();
    if (created) *created = true;
    ::fchmod(fd, 0644);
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
        lastErr = err;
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
    if (!ok) lastErr = errno;
    ::close(fd);
    return ok;
}

std::string userDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/Klemmora";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/Klemmora";
}

}  // namespace plat
