// Termination signals and the desktop session's end, turned into calls on
// the UI thread. A signal handler may do next to nothing, so it only writes
// the signal's number into one end of a socket pair; the event loop watches
// the other end and runs the program's handler in its own good time.
#include <errno.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/modal.h"
#include "platform/qt/qt_state.h"
#include "platform/session.h"

namespace {

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free counter");

// Made before any handler is installed and never destroyed, so the handler
// finds it in place.
plat::qt::BackendState& state() { return plat::qt::backend(); }

void onSignal(int sig) {
    int saved = errno;
    // Two signals the UI thread never read: it is stuck, and the user who
    // keeps pressing Ctrl+C wants the process gone.
    auto& st = state();
    if (st.unreadSignals.fetch_add(1) >= 2) {
        ::signal(sig, SIG_DFL);
        ::raise(sig);
    }
    unsigned char b = static_cast<unsigned char>(sig);
    ssize_t n = ::write(st.signalPipe[0], &b, 1);
    (void)n;
    errno = saved;
}

std::string signalName(int sig) {
    switch (sig) {
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        case SIGINT: return "SIGINT";
        default: return "signal " + std::to_string(sig);
    }
}

void runHandler(const std::string& reason) {
    plat::qt::interruptSeconds(true);
    if (const auto& handler = state().sessionHandler) handler(reason);
}

void readSignals() {
    unsigned char buf[16];
    ssize_t n;
    auto& st = state();
    while ((n = ::read(st.signalPipe[1], buf, sizeof buf)) > 0) {
        st.unreadSignals.fetch_sub(static_cast<int>(n));
        for (ssize_t i = 0; i < n; ++i) runHandler(signalName(buf[i]));
    }
}

bool installSignals() {
    int* pipe = state().signalPipe;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pipe) != 0) return false;
    auto* notifier = new QSocketNotifier(pipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { readSignals(); });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(sig, &sa, nullptr);
    // A client that goes away before our answer must not end this process.
    ::signal(SIGPIPE, SIG_IGN);
    return true;
}

void watchLogout() {
#if QT_CONFIG(sessionmanager)
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    // The session manager's request to save is the last moment a program
    // is sure to have: after the logout its display connection is gone.
    QObject::connect(app, &QGuiApplication::commitDataRequest, app, [](QSessionManager& manager) {
        manager.setRestartHint(QSessionManager::RestartNever);
        runHandler("logout");
    });
#endif
}

}  // namespace

namespace plat {

void watchSessionEnd(std::function<void(const std::string&)> handler) {
    auto& st = state();
    st.sessionHandler = std::move(handler);
    if (!st.sessionHandler) {
        // Nothing left to save: the signals end the process as usual again.
        for (int sig : {SIGTERM, SIGHUP, SIGINT}) ::signal(sig, SIG_DFL);
        return;
    }
    if (st.signalPipe[0] >= 0) {
        for (int sig : {SIGTERM, SIGHUP, SIGINT}) ::signal(sig, onSignal);
        return;
    }
    if (!QCoreApplication::instance()) return;
    if (!installSignals()) std::fprintf(stderr, "klemmora: signals cannot be watched: %s\n", std::strerror(errno));
    watchLogout();
}

void setUnattended(bool on) { qt::backend().unattended = on; }

}  // namespace plat
