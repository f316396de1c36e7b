// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon's decisions and menu, and the desktop notification at the end
// of a run, sent over a real session bus to a small notification server.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <QVariant>

#include <string>
#include <vector>

#include "app/core/dispatch.h"
#include "app/countdown/timer.h"
#include "app/countdown/tray.h"
#include "app/dialogs/settings.h"
#include "platform/store.h"
#include "platform/surface.h"
#include "platform/testing.h"
#include "platform/tray.h"
#include "platform/window.h"
#include "tests/harness.h"

namespace {

// Runs the event loop until the condition holds or a generous limit passes.
template <class F>
bool waitFor(F done, int ms = 5000) {
    // Events are handled in slices of at most 20 ms with a short sleep between them. The condition
    // is asked once more at the end, so a result that comes with the last slice still counts. A
    // condition that is never true turns this into a plain delay that keeps the event loop going.
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

// Checks the tray icon and the desktop notifications by sending events through dispatch() and
// looking at the state they leave. The menu is examined as plain data first, and its events are
// then dispatched as if they had been clicked. For the notifications a private D-Bus daemon is
// started, and a small server on it stores each summary and body in this struct. Messages arrive
// through the event loop, so those checks wait for a condition instead of reading the result at
// once. The order there is fixed: bus, environment variable, program, then server.
struct Received {
    QString summary, body;
};

// Answers Notify and CloseNotification as a desktop's notification daemon
// does and keeps what came.
class FakeNotificationServer : public QDBusVirtualObject {
public:
    std::vector<Received> received;
    QStringList capabilities;  // answered to GetCapabilities when not empty
    std::vector<unsigned> closed;
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override {
        if (m.member() == QLatin1String("GetCapabilities") && !capabilities.isEmpty()) {
            c.send(m.createReply(QVariant::fromValue(capabilities)));
            return true;
        }
        if (m.member() == QLatin1String("CloseNotification") && m.arguments().size() == 1) {
            closed.push_back(m.arguments()[0].toUInt());
            c.send(m.createReply());
            return true;
        }
        if (m.member() != QLatin1String("Notify") || m.arguments().size() != 8) return false;
        received.push_back({m.arguments()[3].toString(), m.arguments()[4].toString()});
        c.send(m.createReply(QVariant::fromValue(static_cast<unsigned>(received.size()))));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    // Waits until n notifications have come; the n-th one's summary, or ""
    // where they did not come.
    QString summaryOnceThereAre(std::size_t n) {
        return waitFor([&] { return received.size() == n; }) ? received.back().summary : QString();
    }
    // Waits until n notifications have been closed; the id the n-th close
    // named, or 0 where they were not.
    unsigned closedOnceThereAre(std::size_t n) {
        return waitFor([&] { return closed.size() == n; }) ? closed.back() : 0;
    }
};

// A session bus of the test's own, named to the program through the usual
// environment variable, with a notification server on it once asked for.
// What it started ends with it, also after a failed check.
class SessionBus {
public:
    ~SessionBus() {
        if (!name_.isEmpty()) {
            QDBusConnection(name_).unregisterObject("/org/freedesktop/Notifications");
            QDBusConnection::disconnectFromBus(name_);
        }
        if (daemon_.state() == QProcess::NotRunning) return;
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }
    // False where no daemon can be started (dbus-daemon is not installed).
    bool start() {
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        return daemon_.waitForStarted(5000);
    }
    // Once the daemon has said where it listens, the program is sent there.
    bool listening() {
        if (!waitFor([&] { return daemon_.canReadLine(); })) return false;
        address_ = daemon_.readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_);
        return true;
    }
    // The notification server, which lives as long as the bus so that no
    // late message finds it gone.
    FakeNotificationServer& server() { return server_; }
    // Connects a client of its own, named connectionName, and serves the
    // desktop's notification service through it.
    bool serve(const QString& connectionName) {
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLatin1(address_), connectionName);
        name_ = connectionName;
        return bus.isConnected() && bus.registerVirtualObject("/org/freedesktop/Notifications", &server_) &&
               bus.registerService("org.freedesktop.Notifications");
    }

private:
    FakeNotificationServer server_;
    QProcess daemon_;
    QByteArray address_;
    QString name_;
};

}  // namespace

class TrayTest : public KlemmoraTest {
protected:
    void startWith(const std::string& task, int minutes = 1) {
        makeWorkFolders();
        startProgram();
        a().settings.pomtimerminutes = minutes;
        a().settings.breaktimerminutes = 0;
        type(task);
    }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) dispatch(a(), {plat::EventKind::Timer, TimerCountdown});
    }
    // Ticks until the running Pomodoro or break ends.
    void runOut() {
        bool pomodoro = a().timer.inPomodoro;
        for (int n = 0; a().timer.running && a().timer.inPomodoro == pomodoro && n < 10000; ++n) tick();
    }
    // A run started with F5, ticked to its end and its question answered Yes.
    void runAnsweredYes() {
        key(plat::VkF5);
        ASSERT_TRUE(a().timer.running) << "F5 started no run";
        answers.push_back(plat::IdYes);
        runOut();
    }
    bool logged(const std::string& text) {
        for (const auto& l : a().log.lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(TrayTest, WithoutATrayNothingIsCreatedAndTheTimerRunsAsBefore) {
    if (plat::systemTrayAvailable()) GTEST_SKIP() << "this desktop has a tray";
    startWith("Write the letter", 25);
    key(plat::VkF5);
    // One minute and one second, so the title has changed once and the tray code had its chance to
    // act on a new minute.
    tick(61);
    ASSERT_TRUE(a().timer.running);
    EXPECT_FALSE(a().tray.created);
    EXPECT_FALSE(plat::trayIconExists());
    EXPECT_EQ(a().tray.face, nullptr);
    // rfind() with position 0 looks at the start of the text only, so this compares the beginning
    // of the title and ignores the dots.
    EXPECT_EQ(plat::title().rfind("24 min", 0), 0u) << plat::title();
}

TEST_F(TrayTest, TheMenuSendsTheCommandsOfTheKeysWithTheirRefusals) {
    using K = plat::EventKind;
    struct Case {
        bool running;
        std::vector<std::string> texts;
        std::vector<bool> enabled;
    } cases[] = {{false, {"Start Timer", "Stop Timer", "Show Klemmora", "Exit"}, {true, false, true, true}},
                 {true, {"Start Timer", "Stop Timer", "Show Klemmora", "Exit"}, {true, true, true, true}}};
    // Start stays enabled during a run, because the program itself turns the request down. Stop is
    // the one entry that depends on the state.
    for (const auto& c : cases) {
        auto items = trayMenu(c.running);
        ASSERT_EQ(items.size(), 4u);
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].text, c.texts[i]);
            EXPECT_EQ(items[i].enabled, c.enabled[i]) << items[i].text;
        }
    }
    // The entries carry complete events. They can be dispatched later in any state, as below,
    // where one list serves before, during and after the run.
    auto items = trayMenu(true);
    EXPECT_TRUE(items[0].event.kind == K::Command && items[0].event.a == CmdStartTimer);
    EXPECT_TRUE(items[1].event.kind == K::Command && items[1].event.a == CmdStopTimer);
    EXPECT_TRUE(items[2].event.kind == K::User && items[2].event.a == MsgForeground);
    EXPECT_TRUE(items[3].event.kind == K::Command && items[3].event.a == CmdExit);

    startWith("");
    // Start on an empty task: the refusal of F5.
    dispatch(a(), items[0].event);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Timer can not be started on tasks with no description.\nOperation aborted.");
    type("Plan the week");
    dispatch(a(), items[0].event);
    ASSERT_TRUE(a().timer.running);
    // Exit while the Pomodoro runs is refused, the countdown goes on.
    dispatch(a(), items[3].event);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "A Pomodoro is still active.\nStop it before exiting.");
    EXPECT_TRUE(a().timer.running);
    EXPECT_FALSE(a().destroyed);
    // Show Klemmora restores the minimised window.
    plat::minimizeWindow();
    dispatch(a(), items[2].event);
    EXPECT_FALSE(plat::isMinimized());
    dispatch(a(), items[1].event);
    EXPECT_FALSE(a().timer.running);
    // Stop from the menu counts the Pomodoro as abandoned, just as F6 does, and the refused exit
    // before it has added nothing.
    EXPECT_EQ(a().tally.abandonedCount, 1);
}

TEST_F(TrayTest, TheIconShowsTheTimerWindowsDigitsAndIsRedrawnOncePerMinute) {
    startWith("Read the report", 12);
    // A tray icon made by hand: the offscreen desktop has none to offer.
    a().tray.created = plat::createTrayIcon({plat::EventKind::User, MsgForeground}, "Klemmora");
    ASSERT_TRUE(a().tray.created);
    // -1 stands for no countdown. 0 would not do, as it is a number of minutes that can be shown.
    refreshTray(a(), -1);
    EXPECT_EQ(a().tray.shownMinutes, -1);
    key(plat::VkF5);
    EXPECT_EQ(a().tray.shownMinutes, 12);
    EXPECT_EQ(a().tray.menuForRunning, 1);
    ASSERT_NE(a().tray.face, nullptr);
    // The picture has the layout of the timer window's face: two cells of 28 by 56 pixels, copied
    // from the digit strip. The samples include the pixel at 0, 0, which matters for the scribble
    // below.
    auto expectCells = [&](int tensCell, int onesCell) {
        for (int y = 0; y < 56; y += 5)
            for (int x = 0; x < 28; x += 3) {
                ASSERT_EQ(plat::pixelAt(a().tray.face, x, y), plat::pixelAt(a().gfx.digitStrip, 28 * tensCell + x, y));
                ASSERT_EQ(plat::pixelAt(a().tray.face, 28 + x, y),
                          plat::pixelAt(a().gfx.digitStrip, 28 * onesCell + x, y));
            }
    };
    expectCells(1, 2);
    // Ticks within the minute leave the picture alone: a pixel scribbled on
    // it stays until the minute changes.
    std::uint32_t before = plat::pixelAt(a().tray.face, 0, 0);
    // Looks along row 28 of the strip, 12 cells of 28 pixels or 336 in width, for a colour unlike
    // the corner pixel. Without a different colour the scribble could not be told from the
    // picture.
    int other = 0;
    while (other < 336 && plat::pixelAt(a().gfx.digitStrip, other, 28) == before) ++other;
    ASSERT_LT(other, 336);
    plat::blit(a().tray.face, 0, 0, 1, 1, a().gfx.digitStrip, other, 28, plat::Rop::Copy);
    std::uint32_t scribbled = plat::pixelAt(a().tray.face, 0, 0);
    ASSERT_NE(scribbled, before);
    tick(59);
    EXPECT_EQ(plat::pixelAt(a().tray.face, 0, 0), scribbled);
    // The 60th tick brings 11 minutes and a new picture. The tens digit is 1 as before, so the
    // comparison that follows also shows that its cell was drawn again over the scribble.
    tick(1);
    EXPECT_EQ(a().tray.shownMinutes, 11);
    expectCells(1, 1);
    tick(60 * 2);
    expectCells(10, 9);  // a zero tens digit is the blank cell
    EXPECT_EQ(trayToolTip(a(), 9), "Klemmora: 9 min");
    answers.push_back(plat::IdYes);
    runOut();
    EXPECT_EQ(a().tray.shownMinutes, -1);
    EXPECT_EQ(a().tray.menuForRunning, 0);
    EXPECT_EQ(trayToolTip(a(), -1), "Klemmora");
}

TEST_F(TrayTest, TheNotificationSettingIsOnByDefaultAndKeptInTheStore) {
    startWith("x");
    EXPECT_TRUE(a().settings.notifications);
    std::string v;
    // The key can be read right after the start, so the default is also written to the store and
    // not just held in memory.
    ASSERT_EQ(plat::storeReadString("settings/notifications", v), plat::StoreStatus::Ok);
    EXPECT_EQ(v, "on");
    plat::storeWriteString("settings/notifications", "off");
    plat::storeSync();
    // Reads the store again in the running program; the "off" written above has to replace the
    // value in memory.
    loadSettings(a());
    EXPECT_FALSE(a().settings.notifications);
}

// A real session bus of its own; the program reaches it through the usual
// environment variable.
TEST_F(TrayTest, TheEndOfARunIsAnnouncedOnTheSessionBusUnlessSwitchedOff) {
    SessionBus bus;
    if (!bus.start()) GTEST_SKIP() << "dbus-daemon is not installed";
    ASSERT_TRUE(bus.listening());

    startWith("Caf\xe9 menu for Friday");
    {
        // Before the server is there: one log line, nothing else.
        runAnsweredYes();
        EXPECT_TRUE(waitFor([&] { return logged("Desktop notification not shown"); }));
    }
    FakeNotificationServer& server = bus.server();
    ASSERT_TRUE(bus.serve("notifications"));

    a().settings.breaktimerminutes = 1;
    runAnsweredYes();
    ASSERT_EQ(server.summaryOnceThereAre(1), "Pomodoro over");
    EXPECT_TRUE(server.received[0].body.contains(QString::fromUtf8("Caf\u00e9 menu for Friday")))
        << server.received[0].body.toStdString();
    // Its question was answered in the program: the notification goes.
    EXPECT_EQ(server.closedOnceThereAre(1), 1u);
    // The break follows and is announced as well.
    ASSERT_TRUE(a().timer.running);
    runOut();
    EXPECT_EQ(server.summaryOnceThereAre(2), "Break over");
    EXPECT_EQ(server.closedOnceThereAre(2), 2u);

    // Switched off, a run sends nothing. The run after it, switched on again
    // with its break, is the evidence: the bus keeps one sender's messages in
    // order, so once its "Break over" is there, anything the silent run had
    // sent, however late, would have arrived before it.
    a().settings.breaktimerminutes = 0;
    a().settings.notifications = false;
    runAnsweredYes();
    a().settings.breaktimerminutes = 1;
    a().settings.notifications = true;
    runAnsweredYes();
    ASSERT_TRUE(a().timer.running);
    runOut();
    ASSERT_TRUE(waitFor([&] { return !server.received.empty() && server.received.back().summary == "Break over" &&
                                     server.received.size() > 2; }));
    ASSERT_EQ(server.received.size(), 4u);
    EXPECT_EQ(server.received[2].summary, "Pomodoro over");
    EXPECT_EQ(server.received[3].summary, "Break over");
}

// A server that reads markup gets the task's text escaped, so it shows the
// text as typed; a server without markup gets it as it is.
TEST_F(TrayTest, TheTaskTextReachesTheServerAsTypedWithOrWithoutMarkup) {
    SessionBus bus;
    if (!bus.start()) GTEST_SKIP() << "dbus-daemon is not installed";
    ASSERT_TRUE(bus.listening());
    FakeNotificationServer& server = bus.server();
    ASSERT_TRUE(bus.serve("markup"));

    const std::string task = "R&D: fix <b>bold</b> if a<b & c>d";
    startWith(task);
    struct Case {
        QStringList capabilities;
        QString body;
    } cases[] = {
        {{"actions", "body", "body-markup", "persistence"},
         "Task: R&amp;D: fix &lt;b&gt;bold&lt;/b&gt; if a&lt;b &amp; c&gt;d\nPomodoro done?"},
        {{"actions", "body"}, QString::fromStdString("Task: " + task + "\nPomodoro done?")},
        {{}, QString::fromStdString("Task: " + task + "\nPomodoro done?")},  // no answer to the question
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capabilities.join(',').toStdString());
        server.capabilities = c.capabilities;
        const std::size_t before = server.received.size();
        ASSERT_NO_FATAL_FAILURE(runAnsweredYes());
        ASSERT_EQ(server.summaryOnceThereAre(before + 1), "Pomodoro over");
        EXPECT_EQ(server.received.back().body, c.body) << server.received.back().body.toStdString();
    }
}
