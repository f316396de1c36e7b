// SPDX-License-Identifier: GPL-3.0-or-later
#include <malloc.h>

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/common/shared.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/instance.h"
#include "platform/qt/fonts_qt.h"
#include "platform/qt/qt_state.h"
#include "platform/services.h"
#include "platform/testing.h"
#include "platform/tray.h"
#include "platform/window.h"

namespace plat::qt {

// On a Wayland session the program runs through XWayland: the timer window
// stays on top and windows go where they are put only on X11. A platform the
// user chose is kept.
void preferXWayland() {
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsEmpty("DISPLAY") ||
        !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    qputenv("QT_QPA_PLATFORM", "xcb");
}

void runWhenNotHolding(std::function<void()> fn) {
    auto& b = backend();
    if (b.holdingEvents) b.held.push_back(std::move(fn));
    else fn();
}

std::string dispatch(const Event& e) {
    auto& b = backend();
    if (!b.dispatcher) return {};
    // A paste waiting for the clipboard lets repaints through, which copy
    // what is drawn, and the timer window's question for its tooltip; the
    // rest would run the program in the middle of the paste.
    if (b.holdingEvents && e.kind != EventKind::Paint && e.kind != EventKind::TimerWindowTip) {
        b.held.push_back([e] { dispatch(e); });
        return {};
    }
    // Whatever comes in may change what a show of seconds draws on, except
    // a repaint, which copies what is drawn, and the timer window's question
    // for its tooltip.
    if (e.kind != EventKind::Paint && e.kind != EventKind::TimerWindowTip) interruptSeconds(true);
    std::string result;
    {
        ++b.dispatchDepth;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{b.dispatchDepth};
        result = b.dispatcher(e);
    }
    // What came while this event's paste waited follows it at once.
    runHeld();
    return result;
}

void runHeld() {
    auto& b = backend();
    while (!b.holdingEvents && !b.held.empty()) {
        auto calls = std::exchange(b.held, {});
        for (auto& call : calls) call();
    }
}

}  // namespace plat::qt

namespace plat {
using qt::backend;

bool initBackend(int argc, char** argv) {
    auto& b = backend();
    if (b.app) return true;
    b.argv[0] = argc > 0 ? argv[0] : const_cast<char*>("klemmora");
    // glibc raises its threshold for mapping large blocks each time one is
    // freed, after which freed pictures and buffers of up to that size stay
    // in the heap, resident, for the rest of the day. Fixed thresholds give
    // large blocks back as soon as they are freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024);
    mallopt(M_ARENA_MAX, 1);
    qt::preferXWayland();
    qt::avoidFrozenSessionBus();
    // Qt puts pictures on an X11 screen through shared memory and then waits
    // for the server before it may draw into that memory again: a round trip
    // for each blink of the countdown's marker. The program repaints small
    // parts, which go as cheaply through the socket. Read when the
    // connection opens, and not handed on to the programs the user opens
    // from here.
    bool plainImages = !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (plainImages) qputenv("QT_XCB_NO_MITSHM", "1");
    // fontconfig reads the environment with plain getenv while it starts,
    // and glibc's getenv is not safe against a concurrent setenv or unsetenv.
    // So the warm-up overlaps only Qt's own start, and is joined before this
    // function or its caller touches the environment again. Qt's X11 start
    // removes DESKTOP_STARTUP_ID when a launcher set it; then the warm-up
    // waits until that has happened.
    const bool qtEditsEnvironment = qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID");
    if (!qtEditsEnvironment) qt::warmUpFontConfig();
    b.givenScreens = qEnvironmentVariable("QT_QPA_PLATFORM").contains(QLatin1String("configfile"));
    b.app = new QApplication(b.argc, b.argv);
    qt::finishFontWarmUp();
    if (plainImages) qunsetenv("QT_XCB_NO_MITSHM");
    QApplication::setQuitOnLastWindowClosed(false);
    qt::installFontSubstitutes();
    // Pictures made before the window knows its screen are made for the
    // finest screen there is.
    b.surfaceScale = b.app->devicePixelRatio();
    return true;
}

void setDispatcher(Dispatcher d) { backend().dispatcher = std::move(d); }

int runMessageLoop() {
    auto& b = backend();
    if (b.quitPosted) return b.quitCode;
    return QApplication::exec();
}

void postQuit(int code) {
    auto& b = backend();
    b.quitPosted = true;
    b.quitCode = code;
    if (b.app) QMetaObject::invokeMethod(b.app, [code] { QApplication::exit(code); }, Qt::QueuedConnection);
}

bool quitPosted() { return backend().quitPosted; }

void processEvents() { QApplication::processEvents(QEventLoop::AllEvents, 50); }

void resetBackend() {
    auto& b = backend();
    // Nothing may reach a program that is gone while the windows close.
    b.dispatcher = nullptr;
    b.holdingEvents = false;
    b.held.clear();
    qt::interruptSeconds(false);
    qt::forgetSecondsWindow();
    for (auto& [id, timer] : b.timers)
        if (timer) timer->stop();
    common::closeEverything();
    b.scripted = nullptr;
    b.unattended = false;
    b.quitPosted = false;
    b.quitCode = 0;
    b.title.clear();
    b.titleBypassedQt = false;
    b.x11Title = {};
    b.gatheringRepaints = false;
    b.gatheredRepaint = QRegion();
    b.shapedPart = {};
    b.shownSurface = nullptr;
    b.zoom = 1.0;
    b.surfaceScale = b.app ? b.app->devicePixelRatio() : 1.0;
    b.outline = {};
    b.windowShape = QRegion();
    b.sheetSize = {};
    b.rescalePosted = false;
    b.urlSink = nullptr;
    b.clockOverride.reset();
    setMonotonicOverride(std::nullopt);
}

bool isUiThread() {
    auto* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void runOnUiThread(const std::function<void()>& fn) {
    auto* app = QCoreApplication::instance();
    if (!app || isUiThread()) {
        fn();
        return;
    }
    // The UI thread may be waiting for a paste, and then runs fn after it.
    // The worker waits until the call has run or has been thrown away
    // unrun (the application went first): the last copy of the call's
    // guard tells it.
    struct Done {
        std::mutex lock;
        std::condition_variable changed;
        bool done = false;
    };
    struct Guard {
        std::shared_ptr<Done> d;
        explicit Guard(std::shared_ptr<Done> done) : d(std::move(done)) {}
        Guard(const Guard&) = delete;
        ~Guard() {
            std::lock_guard<std::mutex> hold(d->lock);
            d->done = true;
            d->changed.notify_all();
        }
    };
    auto done = std::make_shared<Done>();
    {
        auto guard = std::make_shared<Guard>(done);
        QMetaObject::invokeMethod(
            app, [guard, &fn] { qt::runWhenNotHolding([guard, &fn] { fn(); }); }, Qt::QueuedConnection);
    }
    std::unique_lock<std::mutex> hold(done->lock);
    done->changed.wait(hold, [&] { return done->done; });
}

}  // namespace plat
