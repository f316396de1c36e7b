// SPDX-License-Identifier: GPL-3.0-or-later
// A running countdown on a real X server (the suite starts this program
// under Xvfb): the title the window manager reads and the marker the user
// sees change every second, while the program keeps hearing of the changes
// other clients make to its window. Read back through a connection of the
// test's own, as a window manager would.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "app/core/dispatch.h"
#include "app/state/ids.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/qt/qt_state.h"
#include "platform/qt/widgets_qt.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "tests/world/world.h"
#include "tests/x11/observer.h"

namespace {

// Runs the program until its next tick has changed the title, and a little
// longer, so that what the tick sent has reached the server.
void runToNextTick() {
    const std::string before = plat::title();
    runUntil([&] { return plat::title() != before; }, 3000);
    runFor(150);
}

// The left margin of the To-do Sheet's first rows, where the marker of the
// task that runs blinks.
constexpr int MarginX = 0, MarginY = 40, MarginWidth = 12, MarginHeight = 120;

class X11Countdown : public ProgramOnServer {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startOnServer("x11"));
        runFor(500);
    }
};

// What the server shows of a running countdown, sampled until it has shown
// `seconds` different titles: each title with the marker's pixels beside it.
struct Shown {
    std::string title;
    std::vector<std::uint8_t> margin;
    int second = 0;  // of the run, by the clock, once it was read
};

TEST_F(X11Countdown, TitleAndMarkerReachTheServerEverySecond) {
    const xcb_atom_t netName = observer.atom("_NET_WM_NAME");
    for (char c : std::string("Write the report")) sendChar(*app, static_cast<unsigned char>(c));
    sendCommand(*app, CmdStartTimer);
    ASSERT_TRUE(app->timer.running);

    // Sampled as a window manager would: the title, the margin, and the
    // title again, so that a sample never mixes two seconds; with the run's
    // second by the clock once the sample is taken.
    auto watch = [&](int seconds) {
        std::vector<Shown> shown;
        const auto until = plat::monotonicMs() + 3000 * seconds;
        while (static_cast<int>(shown.size()) < seconds && plat::monotonicMs() < until) {
            runFor(40);
            std::string before = observer.property(window, netName);
            std::vector<std::uint8_t> margin = observer.pixels(window, MarginX, MarginY, MarginWidth, MarginHeight);
            std::string wmName = observer.property(window, XCB_ATOM_WM_NAME);
            if (observer.property(window, netName) != before || wmName != before) continue;
            int second = static_cast<int>((plat::monotonicMs() - app->timer.startedMs) / 1000);
            if (shown.empty() || shown.back().title != before) shown.push_back({before, margin, second});
        }
        return shown;
    };
    // The dots count the seconds, "25 min " before them; the marker shows
    // one picture for the odd seconds and another for the even ones.
    auto dots = [](const std::string& title) {
        EXPECT_EQ(title.rfind("25 min ", 0), 0u) << title;
        return title.size() > 7 ? static_cast<int>(std::count(title.begin() + 7, title.end(), '.')) : -1;
    };
    // The marker's phase on the screen, pixel by pixel: the server's 32-bit
    // pixels against the program's picture of the two phases.
    auto markerIs = [&](const std::vector<std::uint8_t>& margin, int phase) {
        const int top = 31 * app->timer.timerLine + 55 - MarginY;
        for (int dy = 0; dy < 21; ++dy)
            for (int dx = 0; dx < 7; ++dx) {
                std::size_t at = (static_cast<std::size_t>(top + dy) * MarginWidth + 1 + dx) * 4;
                if (at + 2 >= margin.size()) return false;
                std::uint32_t px = margin[at] | margin[at + 1] << 8 | margin[at + 2] << 16;
                if (px != plat::pixelAt(app->gfx.markerStrip, dx, 21 * phase + dy)) return false;
            }
        return true;
    };
    auto check = [&](const std::vector<Shown>& shown) {
        std::vector<std::uint8_t> byParity[2];
        for (std::size_t i = 0; i < shown.size(); ++i) {
            int d = dots(shown[i].title);
            ASSERT_GE(d, 0);
            EXPECT_TRUE(markerIs(shown[i].margin, (d + 1) % 2)) << shown[i].title << ": the marker's other phase";
            // The second shown is the clock's, or the one before it while
            // its change is on the way.
            EXPECT_TRUE(d == shown[i].second % 4 || d == (shown[i].second + 3) % 4)
                << shown[i].title << " in second " << shown[i].second;
            auto& seen = byParity[d % 2];
            if (seen.empty()) seen = shown[i].margin;
            else EXPECT_TRUE(seen == shown[i].margin) << shown[i].title << ": the same phase looks the same";
        }
        ASSERT_FALSE(byParity[0].empty());
        ASSERT_FALSE(byParity[1].empty());
        EXPECT_TRUE(byParity[0] != byParity[1]) << "the marker does not blink on the screen";
    };

    // Between two minutes the seconds are shown without the program: it
    // is woken for its first tick only.
    int ticks = 0;
    plat::setDispatcher([&](const plat::Event& e) {
        if (e.kind == plat::EventKind::Timer && e.a == TimerCountdown) ++ticks;
        return dispatch(*app, e);
    });
    std::vector<Shown> shown = watch(5);
    ASSERT_EQ(shown.size(), 5u);
    check(shown);
    EXPECT_LE(ticks, 2) << "the program was woken every second";

    // A key typed into the window takes the seconds back to the program's
    // own ticks, which go on as before and hand them over again.
    const int ticksBeforeKey = ticks;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
    QApplication::sendEvent(plat::qt::backend().main.data(), &press);
    QApplication::sendEvent(plat::qt::backend().main.data(), &release);
    shown = watch(4);
    ASSERT_EQ(shown.size(), 4u);
    check(shown);
    EXPECT_GE(ticks, ticksBeforeKey + 1) << "the key did not wake the program's ticks";
    EXPECT_LE(ticks, ticksBeforeKey + 2) << "the seconds were not handed over again";
    EXPECT_EQ(plat::title().rfind("25 min ", 0), 0u) << plat::title();

    // While the seconds are shown the program hears of no property change
    // of its window: a window manager's answers to each title would wake it.
    EXPECT_FALSE(observer.allEventMasks(window) & XCB_EVENT_MASK_PROPERTY_CHANGE);

    // Once stopped, nothing of the countdown comes back to the title, and
    // the program hears of its window's property changes again.
    sendCommand(*app, CmdStopTimer);
    runFor(1500);
    EXPECT_TRUE(observer.allEventMasks(window) & XCB_EVENT_MASK_PROPERTY_CHANGE);
    EXPECT_EQ(plat::title().rfind("Klemmora", 0), 0u) << plat::title();
    EXPECT_EQ(observer.property(window, netName), plat::title());
    EXPECT_EQ(observer.property(window, XCB_ATOM_WM_NAME), plat::title());
}

// The seconds shown between two minutes end with the program's own tick at
// the minute, which counts it once: whether its timer comes on time, or
// late, as a timer that does not count a machine's sleep comes after one,
// and also when the program hears of something else before the late tick.
TEST_F(X11Countdown, TheMinuteAfterTheShownSecondsIsCountedOnce) {
    const xcb_atom_t netName = observer.atom("_NET_WM_NAME");
    enum class Timer { OnTime, Late, LateWithAKeyFirst };
    for (Timer timer : {Timer::OnTime, Timer::Late, Timer::LateWithAKeyFirst}) {
        SCOPED_TRACE(static_cast<int>(timer));
        for (char c : std::string("Minute")) sendChar(*app, static_cast<unsigned char>(c));
        sendCommand(*app, CmdStartTimer);
        ASSERT_TRUE(app->timer.running);
        // By the clock 57 seconds have gone at the first tick.
        app->timer.startedMs -= 57 * 1000;
        runToNextTick();
        ASSERT_GE(app->timer.secondsGone, 57);
        ASSERT_LT(app->timer.secondsGone, 60);
        int ticks = 0;
        plat::setDispatcher([&](const plat::Event& e) {
            if (e.kind == plat::EventKind::Timer && e.a == TimerCountdown) ++ticks;
            return dispatch(*app, e);
        });
        if (timer != Timer::OnTime) {
            QTimer* t = plat::qt::backend().timers[TimerCountdown];
            ASSERT_TRUE(t && t->isActive());
            t->start(10 * 60 * 1000);
        }
        if (timer == Timer::LateWithAKeyFirst) {
            // The program is busy past the minute while the thread finds
            // the timer late; a key is handled before the thread's call.
            while (app->timer.startedMs + 60 * 1000 + 1500 > plat::monotonicMs())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
            QApplication::sendEvent(plat::qt::backend().main.data(), &press);
            QApplication::sendEvent(plat::qt::backend().main.data(), &release);
        }
        const auto until = plat::monotonicMs() + 5000;
        while (observer.property(window, netName).rfind("24 min", 0) != 0 && plat::monotonicMs() < until) runFor(30);
        EXPECT_EQ(observer.property(window, netName).rfind("24 min", 0), 0u);
        EXPECT_EQ(ticks, 1) << "the minute's tick";
        EXPECT_GE(app->timer.secondsGone, 60);
        EXPECT_LE(app->timer.secondsGone, 61);
        EXPECT_EQ(app->timer.minutesLeft, 24);
        EXPECT_EQ(app->gfx.faceMinutes, 24);
        dispatchToProgram();
        sendCommand(*app, CmdStopTimer);
        runFor(100);
    }
}

// Titles outside ASCII go to the server as UTF-8 in the name window managers
// read and as Latin-1 in the old one; the countdown's ASCII titles take a
// shorter way, which must give the same bytes.
TEST_F(X11Countdown, TitlesReachTheServerInBothEncodings) {
    const xcb_atom_t netName = observer.atom("_NET_WM_NAME");
    struct Case {
        std::string title, utf8, latin1;
    } cases[] = {
        {"24 min ..  ", "24 min ..  ", "24 min ..  "},
        {"Caf\xE9 list", "Caf\xC3\xA9 list", "Caf\xE9 list"},
        // The euro sign of the program's code page has no Latin-1 byte.
        {"\x80 5 min", "\xE2\x82\xAC 5 min", "? 5 min"},
        {"*Break* 5 min", "*Break* 5 min", "*Break* 5 min"},
    };
    for (const Case& c : cases) {
        plat::setTitle(c.title);
        runFor(100);
        EXPECT_EQ(plat::title(), c.title);
        EXPECT_EQ(observer.property(window, netName), c.utf8) << c.title;
        EXPECT_EQ(observer.property(window, XCB_ATOM_WM_NAME), c.latin1) << c.title;
    }
}

// A box opened while a timer is handled (the end of a run asks its question)
// sees the window repainted behind it, and a title set after the box.
TEST_F(X11Countdown, TheEndOfARunPaintsBeforeItsQuestion) {
    const xcb_atom_t netName = observer.atom("_NET_WM_NAME");
    for (char c : std::string("Short one")) sendChar(*app, static_cast<unsigned char>(c));
    std::string titleAtBox;
    bool asked = false;
    user.messageBox = [&](const plat::MessageBoxSpec& s) {
        if (s.caption == "Time-out elapsed") {
            asked = true;
            runFor(200);
            titleAtBox = observer.property(window, netName);
        }
        return int(plat::IdNo);
    };
    app->settings.pomtimerminutes = 1;
    sendCommand(*app, CmdStartTimer);
    // The run's end as the clock would bring it, on the next tick.
    app->timer.startedMs -= 60 * 1000;
    runFor(1500);
    ASSERT_TRUE(asked);
    EXPECT_EQ(titleAtBox, "* Time *");
    EXPECT_EQ(plat::title().rfind("Klemmora", 0), 0u) << plat::title();
    EXPECT_EQ(observer.property(window, netName), plat::title());
    EXPECT_FALSE(app->timer.running);
}

}  // namespace
