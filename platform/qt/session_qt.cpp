// SPDX-License-Identifier: GPL-3.0-or-later
// Termination signals and the desktop session's end, turned into calls on
// the UI thread. A signal handler may do next to nothing, so it only writes
// the signal's number into one end of a socket pair; the event loop watches
// the other end and runs the program's handler in its own good time.
#include <errno.h>
#include <signal.h>
#include <time.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/modal.h"
#include "platform/qt/qt_state.h"
#include "platform/session.h"

namespace {

static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the signal handler needs a lock-free counter");

// Made before any handler is installed and never destroyed, so the handler
// finds it in place.
plat::qt::BackendState& state() { return plat::qt::backend(); }

long long monotonicMs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

constexpr std::uint64_t CountBits = 16;
constexpr std::uint64_t CountMask = (std::uint64_t(1) << CountBits) - 1;

// Counts one more unread signal; true when the oldest unread one has waited
// out the grace time.
bool countSignal(std::atomic<std::uint64_t>& unread, long long now) {
    std::uint64_t was = unread.load();
    for (;;) {
        std::uint64_t count = was & CountMask;
        std::uint64_t next = count == 0 ? (std::uint64_t(now) << CountBits) | 1 : was + (count < CountMask ? 1 : 0);
        if (unread.compare_exchange_weak(was, next)) {
            return count != 0 && now - static_cast<long long>(was >> CountBits) >= plat::qt::SignalGraceMs;
        }
    }
}

void onSignal(int sig) {
    int saved = errno;
    // Signals often come in bursts (a logout sends TERM and HUP at once), and
    // each of them is to save first. Only a signal that finds one still
    // unread after the grace time ends the process: the UI thread is stuck
    // then, and the user who keeps pressing Ctrl+C wants the process gone.
    auto& st = state();
    if (countSignal(st.unreadSignals, monotonicMs())) {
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
        // The oldest unread signal's time stays while others are unread.
        std::uint64_t was = st.unreadSignals.load();
        for (;;) {
            std::uint64_t count = was & CountMask;
            std::uint64_t left = count > std::uint64_t(n) ? count - std::uint64_t(n) : 0;
            if (st.unreadSignals.compare_exchange_weak(was, left ? (was & ~CountMask) | left : 0)) break;
        }
        for (ssize_t i = 0; i < n; ++i) runHandler(signalName(buf[i]));
    }
}

void installHandler();

// Qt ends the process with exit() when it loses its display connection (the
// X server died, the window was killed with xkill, the session ended without
// a session manager), right after its warning about it. Nothing has been
// saved then. The warning is the last moment Qt is still whole, on the UI
// thread, so the save runs there.
void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    auto& st = state();
    if (st.previousMessageHandler) st.previousMessageHandler(type, context, text);
    if (type != QtWarningMsg || !text.startsWith(QLatin1String("The X11 connection broke"))) return;
    // Once only: the save may touch the dead connection again, and Qt warns
    // again from there.
    if (!st.sessionHandler || st.displayLostHandled || std::this_thread::get_id() != st.signalThread) return;
    std::fprintf(stderr, "klemmora: the display went away; saving what is open\n");
    st.displayLostHandled = true;
    runHandler("the display went away");
}

// Should exit() come some other way with the program's work still open (the
// warning switched off, say), the save runs as the process goes. exit()
// unwinds nothing, so the program's state is whole.
void onProcessExit() {
    auto& st = state();
    if (!st.sessionHandler || st.displayLostHandled || std::this_thread::get_id() != st.signalThread) return;
    std::fprintf(stderr, "klemmora: ended from outside; saving what is open\n");
    runHandler("ended from outside");
}

bool installSignals() {
    state().signalThread = std::this_thread::get_id();
    state().previousMessageHandler = qInstallMessageHandler(onQtMessage);
    int* pipe = state().signalPipe;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pipe) != 0) return false;
    auto* notifier = new QSocketNotifier(pipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { readSignals(); });
    installHandler();
    // A client that goes away before our answer must not end this process.
    ::signal(SIGPIPE, SIG_IGN);
    return true;
}

void installHandler() {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    // One handler at a time on a thread; those on other threads meet in
    // the one atomic word.
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&sa.sa_mask, sig);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(sig, &sa, nullptr);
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
        installHandler();
        return;
    }
    if (!QCoreApplication::instance()) return;
    if (!installSignals()) std::fprintf(stderr, "klemmora: signals cannot be watched: %s\n", std::strerror(errno));
    watchLogout();
}

void setUnattended(bool on) { qt::backend().unattended = on; }

namespace qt {

void armExitSave() {
    // Handlers registered with atexit run in the reverse order, Qt's own
    // static objects among them: registered as the window is shown, when it
    // and its fonts exist, this one runs before those go. A box shown
    // before the window (a second start's) must not register it earlier.
    if (!std::exchange(backend().exitSaveArmed, true)) std::atexit(onProcessExit);
}

}  // namespace qt

}  // namespace plat
