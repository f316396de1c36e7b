// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's session bus serves Qt's accessibility bridge, the tray and
// the notifications. Qt waits for its answers without a time limit while it
// starts, so a bus that takes connections but never answers (its daemon
// stopped or hung) would keep the window from ever appearing. Before Qt
// starts, the bus is asked to begin a login with a time limit; a bus that
// says nothing in time is not used by this run at all.
#include <fcntl.h>
#include <poll.h>
#include <stddef.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/qt/qt_state.h"

namespace {

constexpr int ProbeMs = 1500;

long long nowMs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// Waits for the descriptor up to the deadline.
bool ready(int fd, short events, long long deadline) {
    for (;;) {
        int left = int(deadline - nowMs());
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, left);
        if (r < 0 && errno == EINTR) continue;
        return r > 0;
    }
}

// The value of key in one address entry such as "unix:path=/run/bus,guid=..".
std::string field(const std::string& entry, const std::string& key) {
    std::size_t colon = entry.find(':');
    if (colon == std::string::npos) return {};
    std::string rest = "," + entry.substr(colon + 1) + ",";
    std::size_t at = rest.find("," + key + "=");
    if (at == std::string::npos) return {};
    at += key.size() + 2;
    return rest.substr(at, rest.find(',', at) - at);
}

// Whether the bus at this Unix socket answers the start of a login before
// the deadline. Anything it answers will do: it is alive.
bool answers(const std::string& path, bool abstract, long long deadline) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::size_t offset = abstract ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof addr.sun_path) return true;  // not ours to judge
    std::memcpy(addr.sun_path + offset, path.data(), path.size());
    socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return true;
    bool alive = false;
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0;
    if (!connected && errno != EINPROGRESS && errno != EAGAIN) {
        // Nobody listens there: the bus fails at once for Qt as well.
        alive = true;
    } else if (!connected && ready(fd, POLLOUT, deadline)) {
        int err = 0;
        socklen_t errLen = sizeof err;
        connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &errLen) == 0 && err == 0;
        alive = !connected;  // refused after all: nobody there either
    }
    if (connected) {
        std::string uid = std::to_string(::geteuid()), hex;
        for (char c : uid) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
            hex += two;
        }
        std::string hello = std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n";
        if (::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) == ssize_t(hello.size()) &&
            ready(fd, POLLIN, deadline)) {
            char buf[64];
            alive = ::recv(fd, buf, sizeof buf, 0) > 0;
        }
    }
    ::close(fd);
    return alive;
}

// The Unix socket the bus library would use first, from the address or, in
// its absence, the runtime folder's "bus".
bool busAnswers(long long deadline) {
    const char* address = ::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) {
        const char* run = ::getenv("XDG_RUNTIME_DIR");
        if (!run || *run != '/') return true;
        std::string bus = std::string(run) + "/bus";
        struct stat st {};
        if (::stat(bus.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return true;
        return answers(bus, false, deadline);
    }
    std::string all = address;
    std::string first = all.substr(0, all.find(';'));
    if (first.rfind("unix:", 0) != 0) return true;
    std::string path = field(first, "path");
    if (!path.empty()) return answers(path, false, deadline);
    std::string abstract = field(first, "abstract");
    if (!abstract.empty()) return answers(abstract, true, deadline);
    return true;
}

}  // namespace

namespace plat::qt {

void avoidFrozenSessionBus() {
    if (busAnswers(nowMs() + ProbeMs)) return;
    std::fprintf(stderr,
                 "klemmora: the desktop's session bus does not answer; this run goes without it "
                 "(no accessibility bridge, no desktop notifications)\n");
    // An address of a kind the bus library does not know fails at once,
    // wherever Qt asks for the bus later.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace plat::qt
