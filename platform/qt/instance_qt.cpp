// The running copy's local socket. It lives in the user's runtime folder
// (or a private folder of the user's in the temporary folder), is open to
// the user alone, and answers only peers of the same user. A short-lived
// lock file next to it settles two starts at the same moment: whoever holds
// the lock either reaches a running copy or becomes it.
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <memory>

#include "platform/instance.h"
#include "platform/qt/qt_state.h"

namespace {

constexpr int MaxLinesPerConnection = 16;
constexpr int ConnectMs = 1000;
constexpr int AnswerMs = 2000;
constexpr int ClaimMs = 5000;

// A folder only this user can enter, so nobody else can reach or replace
// the socket inside it.
bool privateFolder(const QByteArray& path) {
    struct stat st {};
    if (path.isEmpty() || ::lstat(path.constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

QString runtimeFolder() {
    QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (xdg.startsWith('/') && privateFolder(xdg)) return QString::fromLocal8Bit(xdg);
    QByteArray own = QFile::encodeName(QDir::tempPath() + "/klemmora-" + QString::number(::geteuid()));
    ::mkdir(own.constData(), 0700);
    return privateFolder(own) ? QFile::decodeName(own) : QString();
}

std::string canonical(const std::string& dir) {
    char* real = ::realpath(dir.c_str(), nullptr);
    if (!real) return QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromStdString(dir))).toStdString();
    std::string s(real);
    ::free(real);
    return s;
}

bool samePeerUser(QLocalSocket* s) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(static_cast<int>(s->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::geteuid();
}

void answer(QLocalSocket* s, bool ok) { s->write(ok ? "ok\n" : "bad\n"); }

// Hands every complete line to the handler. A line without its end within
// the allowed length, or too many lines, end the connection. The socket is
// drained here, as Qt signals new data only once per arrival.
void readLines(QLocalSocket* s, QByteArray& pending, int& lines) {
    QPointer<QLocalSocket> guard(s);
    for (;;) {
        qsizetype end = pending.indexOf('\n');
        if (end < 0 && pending.size() <= plat::MaxInstanceLine) {
            if (s->bytesAvailable() <= 0) return;
            pending += s->read(plat::MaxInstanceLine + 1 - pending.size());
            continue;
        }
        bool tooLong = end < 0 || end > plat::MaxInstanceLine;
        std::string line = pending.left(tooLong ? plat::MaxInstanceLine + 1 : end).toStdString();
        pending.remove(0, tooLong ? pending.size() : end + 1);
        auto& h = plat::qt::backend().instanceHandler;
        bool ok = h && h(line);
        if (!guard) return;
        if (s->state() == QLocalSocket::ConnectedState) answer(s, ok);
        if (tooLong || ++lines >= MaxLinesPerConnection) {
            s->disconnectFromServer();
            return;
        }
    }
}

void accept(QLocalServer* server) {
    while (QLocalSocket* s = server->nextPendingConnection()) {
        QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        if (!samePeerUser(s)) {
            s->abort();
            s->deleteLater();
            continue;
        }
        auto pending = std::make_shared<QByteArray>();
        auto lines = std::make_shared<int>(0);
        QObject::connect(s, &QLocalSocket::readyRead, s, [s, pending, lines] { readLines(s, *pending, *lines); });
        if (s->bytesAvailable() > 0) readLines(s, *pending, *lines);
    }
}

bool deliver(const QString& path, const std::string& line, std::string* reply) {
    QLocalSocket s;
    s.connectToServer(path);
    if (!s.waitForConnected(ConnectMs)) return false;
    s.write(QByteArray::fromStdString(line + "\n"));
    s.waitForBytesWritten(ConnectMs);
    // The answer says the running copy has acted; a copy that is stuck
    // still got the line, so this start ends either way.
    std::string got;
    QDeadlineTimer deadline(AnswerMs);
    while (got.find('\n') == std::string::npos && s.waitForReadyRead(int(deadline.remainingTime())))
        got += s.readAll().toStdString();
    if (reply) *reply = got.substr(0, got.find('\n'));
    s.disconnectFromServer();
    return true;
}

bool listenAt(const QString& path) {
    auto* server = new QLocalServer(QCoreApplication::instance());
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        delete server;
        return false;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server] { accept(server); });
    plat::qt::backend().instanceServer = server;
    return true;
}

}  // namespace

namespace plat {

std::string instanceSocketPath(const std::string& workDir) {
    QString folder = runtimeFolder();
    if (folder.isEmpty()) return {};
    QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(canonical(workDir)),
                                               QCryptographicHash::Sha256).toHex().left(16);
    return (folder + "/klemmora-" + QString::fromLatin1(hash) + ".sock").toStdString();
}

InstanceClaim claimInstance(const std::string& workDir, const std::string& handOverLine) {
    if (qt::backend().instanceServer) return InstanceClaim::Owner;
    QString path = QString::fromStdString(instanceSocketPath(workDir));
    if (path.isEmpty()) return InstanceClaim::Unavailable;
    QLockFile lock(path + ".lock");
    QDeadlineTimer deadline(ClaimMs);
    for (;;) {
        if (deliver(path, handOverLine, nullptr)) return InstanceClaim::HandedOver;
        if (lock.tryLock(100)) break;
        if (deadline.hasExpired()) return InstanceClaim::Unavailable;
    }
    // Another start may have become the running copy between the first
    // attempt and the lock.
    if (deliver(path, handOverLine, nullptr)) return InstanceClaim::HandedOver;
    // Nobody answers, so a socket there was left by a copy that was killed.
    QLocalServer::removeServer(path);
    return listenAt(path) ? InstanceClaim::Owner : InstanceClaim::Unavailable;
}

void onInstanceLine(std::function<bool(const std::string&)> handler) {
    qt::backend().instanceHandler = std::move(handler);
}

bool sendInstanceLine(const std::string& workDir, const std::string& line, std::string* reply) {
    QString path = QString::fromStdString(instanceSocketPath(workDir));
    return !path.isEmpty() && deliver(path, line, reply);
}

void releaseInstance() {
    QLocalServer*& server = qt::backend().instanceServer;
    if (!server) return;
    server->close();
    delete server;
    server = nullptr;
}

}  // namespace plat
