// SPDX-License-Identifier: GPL-3.0-or-later
// The running copy's local socket. It lives in the user's runtime folder
// (or a private folder of the user's in the temporary folder), is open to
// the user alone, and answers only peers of the same user. A short-lived
// lock file next to it settles two starts at the same moment: whoever holds
// the lock either reaches a running copy or becomes it. The socket is a
// plain Unix socket watched by the event loop: Qt's local sockets would load
// Qt Network, with its Kerberos and proxy libraries, into every start.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLockFile>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/instance.h"
#include "platform/qt/qt_state.h"
#include "platform/testing.h"

namespace {

constexpr int MaxLinesPerConnection = 16;
// Other programs get a few connections at a time, each for a few seconds of
// silence at most: idle ones left open by the thousand would take the
// descriptors the saves need.
constexpr std::size_t MaxConnections = 8;
constexpr qint64 IdleMs = 5000;
constexpr int SweepMs = 1000;
constexpr int AcceptPauseMs = 500;
constexpr int ConnectMs = 1000;
constexpr int AnswerMs = 3000;
constexpr int ClaimMs = 5000;

// A folder only this user can enter, so nobody else can reach or replace
// the socket inside it.
bool privateFolder(const QByteArray& path) {
    struct stat st {};
    if (path.isEmpty() || ::lstat(path.constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// A folder the user's own and closed to others can hold the socket only
// while nobody else may rename it away: its parent must not be writable by
// others, unless it is sticky (the temporary folder).
bool trustedParent(const QByteArray& path) {
    QByteArray parent = path.left(path.lastIndexOf('/'));
    struct stat st {};
    if (parent.isEmpty()) parent = "/";
    if (::stat(parent.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    bool ownerOk = st.st_uid == ::geteuid() || st.st_uid == 0;
    return ownerOk && ((st.st_mode & 022) == 0 || (st.st_mode & S_ISVTX));
}

QByteArray privateSubfolder(const QByteArray& parent, const QByteArray& name) {
    if (!parent.startsWith('/')) return {};
    QByteArray own = parent + "/" + name;
    ::mkdir(own.constData(), 0700);
    return privateFolder(own) && trustedParent(own) ? own : QByteArray();
}

// The places the socket may live, best first: the user's runtime folder,
// a folder of the user's in the temporary folder and one in the user's cache
// folder. Another user may have taken the temporary folder's name first, so
// each place is checked, and made only when the ones before it would not do.
QByteArray runtimeFolder(int choice) {
    QByteArray uid = QByteArray::number(::geteuid());
    switch (choice) {
        case 0: {
            QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
            return xdg.startsWith('/') && privateFolder(xdg) ? xdg : QByteArray();
        }
        case 1: return privateSubfolder(QFile::encodeName(QDir::tempPath()), "klemmora-" + uid);
        case 2: {
            QByteArray cache = qgetenv("XDG_CACHE_HOME");
            if (!cache.startsWith('/') && qgetenv("HOME").startsWith('/')) cache = qgetenv("HOME") + "/.cache";
            if (cache.startsWith('/')) ::mkdir(cache.constData(), 0700);
            return privateSubfolder(cache, "klemmora-run-" + uid);
        }
        default: return {};
    }
}
constexpr int RuntimeFolderChoices = 3;

std::string canonical(const std::string& dir) {
    char* real = ::realpath(dir.c_str(), nullptr);
    if (!real) return QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromStdString(dir))).toStdString();
    std::string s(real);
    ::free(real);
    return s;
}

// A notifier may be ended from inside its own signal (a line whose handler
// ends the program): it is switched off at once and deleted by the loop.
struct NotifierEnd {
    void operator()(QSocketNotifier* n) const {
        n->setEnabled(false);
        n->deleteLater();
    }
};
using Notifier = std::unique_ptr<QSocketNotifier, NotifierEnd>;

// One accepted connection: what it has sent so far of an unfinished line,
// and how many lines it has sent.
struct Connection {
    int fd = -1;
    Notifier readable;
    std::string pending;
    int lines = 0;
    QDeadlineTimer idleEnd{IdleMs};  // put off by every read
    ~Connection() {
        readable.reset();
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

namespace plat::qt {

struct InstanceServer {
    int fd = -1;
    std::string path;
    Notifier acceptable;
    std::map<int, std::unique_ptr<Connection>> connections;  // by descriptor
    std::unique_ptr<QTimer> sweep;  // ends idle connections; runs while there are any
    ~InstanceServer() {
        sweep.reset();
        connections.clear();
        acceptable.reset();
        if (fd >= 0) ::close(fd);
        ::unlink(path.c_str());
    }
};

}  // namespace plat::qt

namespace {

using plat::qt::InstanceServer;

InstanceServer*& server() { return plat::qt::backend().instanceServer; }

bool samePeerUser(int fd) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::geteuid();
}

void sendAll(int fd, const char* bytes) {
    std::size_t left = std::strlen(bytes);
    while (left > 0) {
        ssize_t n = ::send(fd, bytes, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a peer that reads nothing loses its answer
        bytes += n;
        left -= std::size_t(n);
    }
}

void dropConnection(int fd) {
    InstanceServer* s = server();
    if (!s) return;
    s->connections.erase(fd);
    if (s->connections.empty() && s->sweep) s->sweep->stop();
}

void dropIdleConnections() {
    InstanceServer* s = server();
    if (!s) return;
    std::vector<int> idle;
    for (const auto& [fd, c] : s->connections)
        if (c->idleEnd.hasExpired()) idle.push_back(fd);
    for (int fd : idle) dropConnection(fd);
}

// Hands every complete line to the handler, answering each. A line without
// its end within the allowed length, or too many lines, end the connection,
// as does the peer's end. The handler may end the running copy itself, so
// the server and the connection are looked up again after each line.
void readLines(int fd) {
    for (;;) {
        InstanceServer* s = server();
        if (!s || !s->connections.count(fd)) return;
        Connection& c = *s->connections[fd];
        std::size_t end = c.pending.find('\n');
        if (end == std::string::npos && c.pending.size() <= std::size_t(plat::MaxInstanceLine)) {
            char buf[plat::MaxInstanceLine + 1];
            ssize_t n = ::recv(fd, buf, sizeof buf - c.pending.size(), MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n <= 0) {
                dropConnection(fd);
                return;
            }
            c.pending.append(buf, std::size_t(n));
            c.idleEnd.setRemainingTime(IdleMs);
            continue;
        }
        bool tooLong = end == std::string::npos || end > std::size_t(plat::MaxInstanceLine);
        std::string line = c.pending.substr(0, tooLong ? plat::MaxInstanceLine + 1 : end);
        c.pending.erase(0, tooLong ? c.pending.size() : end + 1);
        bool last = tooLong || ++c.lines >= MaxLinesPerConnection;
        auto& h = plat::qt::backend().instanceHandler;
        // Another copy's request is handled as an event of the window.
        plat::qt::interruptSeconds(true);
        bool ok = h && h(line);
        s = server();
        if (!s || !s->connections.count(fd)) return;
        sendAll(fd, ok ? "ok\n" : "bad\n");
        if (last) {
            dropConnection(fd);
            return;
        }
    }
}

// Makes room for a new connection: the one silent longest goes, so that a
// real second start is heard even while others hold every place.
void dropLongestSilent(InstanceServer& s) {
    auto oldest = s.connections.begin();
    for (auto it = s.connections.begin(); it != s.connections.end(); ++it)
        if (it->second->idleEnd.deadline() < oldest->second->idleEnd.deadline()) oldest = it;
    if (oldest != s.connections.end()) dropConnection(oldest->first);
}

// Accepts what waits, making room by closing the longest silent client. When
// no descriptor is left to accept with, the listening socket stays readable:
// it is left unwatched for a moment instead of being asked again at once.
void acceptAll() {
    InstanceServer* s = server();
    if (!s) return;
    for (;;) {
        int fd = ::accept4(s->fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                s->acceptable->setEnabled(false);
                QTimer::singleShot(AcceptPauseMs, s->acceptable.get(), [] {
                    if (InstanceServer* again = server()) again->acceptable->setEnabled(true);
                });
            }
            return;
        }
        if (!samePeerUser(fd)) {
            ::close(fd);
            continue;
        }
        if (s->connections.size() >= MaxConnections) dropLongestSilent(*s);
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->readable.reset(new QSocketNotifier(fd, QSocketNotifier::Read));
        QObject::connect(c->readable.get(), &QSocketNotifier::activated, c->readable.get(), [fd] { readLines(fd); });
        s->connections[fd] = std::move(c);
        if (!s->sweep) {
            s->sweep = std::make_unique<QTimer>();
            s->sweep->setInterval(SweepMs);
            QObject::connect(s->sweep.get(), &QTimer::timeout, s->sweep.get(), [] { dropIdleConnections(); });
        }
        if (!s->sweep->isActive()) s->sweep->start();
        readLines(fd);
        s = server();
        if (!s) return;
    }
}

bool socketAddress(const std::string& path, sockaddr_un& addr) {
    addr = {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Waits for the descriptor to become ready, up to the deadline.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, int(qMax<qint64>(deadline.remainingTime(), 0)));
        if (r < 0 && errno == EINTR) continue;
        return r > 0 && (p.revents & events);
    }
}

bool deliver(const std::string& path, const std::string& line, std::string* reply) {
    sockaddr_un addr;
    if (!socketAddress(path, addr)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    QDeadlineTimer connectDeadline(ConnectMs);
    int r = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (r != 0 && (errno == EAGAIN || errno == EINPROGRESS) && waitFor(fd, POLLOUT, connectDeadline)) {
        int err = 0;
        socklen_t len = sizeof err;
        r = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0 ? 0 : -1;
    }
    if (r != 0) {
        ::close(fd);
        return false;
    }
    std::string out = line + "\n";
    for (std::size_t sent = 0; sent < out.size();) {
        ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n > 0) sent += std::size_t(n);
        else if (n < 0 && errno == EINTR) continue;
        else if (n < 0 && errno == EAGAIN && waitFor(fd, POLLOUT, connectDeadline)) continue;
        else break;
    }
    // The answer says whether the running copy has acted; a copy that is
    // stopped or stuck still holds the folder, and says nothing.
    std::string got;
    QDeadlineTimer deadline(AnswerMs);
    while (got.find('\n') == std::string::npos && waitFor(fd, POLLIN, deadline)) {
        char buf[64];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got.append(buf, std::size_t(n));
    }
    if (reply) *reply = got.substr(0, got.find('\n'));
    ::close(fd);
    return true;
}

bool listenAt(const std::string& path) {
    sockaddr_un addr;
    if (!socketAddress(path, addr)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    auto s = std::make_unique<InstanceServer>();
    s->fd = fd;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;  // the file is not ours
    s->path = path;
    // The folder is the user's alone already; the socket is as well.
    if (::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 16) != 0) return false;
    s->acceptable.reset(new QSocketNotifier(fd, QSocketNotifier::Read));
    QObject::connect(s->acceptable.get(), &QSocketNotifier::activated, s->acceptable.get(), [] { acceptAll(); });
    server() = s.release();
    return true;
}

}  // namespace

namespace plat {

std::string instanceSocketPath(const std::string& workDir) {
    QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(canonical(workDir)),
                                               QCryptographicHash::Sha256).toHex().left(16);
    sockaddr_un addr;
    for (int choice = 0; choice < RuntimeFolderChoices; ++choice) {
        QByteArray folder = runtimeFolder(choice);
        if (folder.isEmpty()) continue;
        std::string path = (folder + "/klemmora-" + hash + ".sock").toStdString();
        if (socketAddress(path, addr)) return path;
    }
    return {};
}

namespace {
// What the running copy's answer to the handed-over line says.
InstanceClaim handedOver(const std::string& reply) {
    if (reply == "ok") return InstanceClaim::HandedOver;
    return reply.empty() ? InstanceClaim::NoAnswer : InstanceClaim::Refused;
}
}  // namespace

InstanceClaim claimInstance(const std::string& workDir, const std::string& handOverLine) {
    if (qt::backend().instanceServer) return InstanceClaim::Owner;
    std::string path = instanceSocketPath(workDir);
    if (path.empty()) return InstanceClaim::Unavailable;
    QLockFile lock(QString::fromStdString(path + ".lock"));
    QDeadlineTimer deadline(ClaimMs);
    std::string reply;
    for (;;) {
        if (deliver(path, handOverLine, &reply)) return handedOver(reply);
        if (lock.tryLock(100)) break;
        // Another start holds the lock and never lets go: it is stuck
        // between finding no copy and becoming one.
        if (deadline.hasExpired()) return InstanceClaim::NoAnswer;
    }
    // Another start may have become the running copy between the first
    // attempt and the lock.
    if (deliver(path, handOverLine, &reply)) return handedOver(reply);
    // Nobody answers, so a socket there was left by a copy that was killed.
    ::unlink(path.c_str());
    return listenAt(path) ? InstanceClaim::Owner : InstanceClaim::Unavailable;
}

void onInstanceLine(std::function<bool(const std::string&)> handler) {
    qt::backend().instanceHandler = std::move(handler);
}

bool sendInstanceLine(const std::string& workDir, const std::string& line, std::string* reply) {
    std::string path = instanceSocketPath(workDir);
    return !path.empty() && deliver(path, line, reply);
}

void releaseInstance() {
    // Taken out of the record first: what the server's end sets off must not
    // find it half gone.
    InstanceServer* s = server();
    server() = nullptr;
    delete s;
}

}  // namespace plat
