// SPDX-License-Identifier: GPL-3.0-or-later
// The program on a desktop: a real X server (the suite starts this program
// under Xvfb) with the Openbox window manager, and a tint2 panel where a tray
// is wanted. What the window manager and the panel make of the program's
// windows is read back through a connection of the test's own, as any other
// client of the server would see it.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <unistd.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/dispatch.h"
#include "app/countdown/tray.h"
#include "app/state/ids.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/modal.h"
#include "platform/qt/qt_state.h"
#include "platform/qt/widgets_qt.h"
#include "platform/testing.h"
#include "platform/tray.h"
#include "platform/window.h"
#include "tests/world/world.h"
#include "tests/x11/observer.h"

namespace {

bool has(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// Counts the property changes of one window that reach the program.
class PropertyCounter : public QAbstractNativeEventFilter {
public:
    explicit PropertyCounter(xcb_window_t w) : window(w) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* e = static_cast<xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<xcb_property_notify_event_t*>(e)->window == window)
            ++count;
        return false;
    }
    xcb_window_t window;
    int count = 0;
};

// Calls check with the modal dialog once one is up, from the dialog's own
// event loop. A dialog that never comes up stops the watch after eight
// seconds; the test's checks then fail.
void onTheNextDialog(const std::function<void(QDialog*)>& check) {
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [check, poll] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        check(d);
    });
    poll->start();
    QTimer::singleShot(8000, poll, [poll] {
        poll->stop();
        poll->deleteLater();
    });
}

// Motif hints, as window managers read them: flags, functions, decorations.
constexpr std::uint32_t MwmFunctions = 1, MwmDecorations = 2;
constexpr std::uint32_t MwmAll = 1, MwmFuncMinimize = 8, MwmFuncMaximize = 16;
constexpr std::uint32_t MwmDecorMinimize = 32, MwmDecorMaximize = 64;
// WM_NORMAL_HINTS: the flags and where the minimum and maximum sizes are.
constexpr std::uint32_t PMinSize = 16, PMaxSize = 32;

class Desktop : public ProgramOnServer {
protected:
    static QProcess* windowManager;

    static void SetUpTestSuite() {
        if (!world::startBackend(false)) return;
        windowManager = new QProcess;
        windowManager->start("openbox", {});
        if (!windowManager->waitForStarted(5000)) return;
        // The window manager is there once it names itself on the root.
        Observer o;
        runUntil([&] {
            return !o.words(o.root(), "_NET_SUPPORTING_WM_CHECK").empty() && !o.words(o.root(), "_NET_CLIENT_LIST").empty();
        }, 10000);
    }
    static void TearDownTestSuite() {
        if (!windowManager) return;
        windowManager->terminate();
        windowManager->waitForFinished(5000);
        delete windowManager;
        windowManager = nullptr;
    }

    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "no X server: run under xvfb-run";
        ASSERT_TRUE(windowManager && windowManager->state() == QProcess::Running) << "openbox is not installed";
        ASSERT_NO_FATAL_FAILURE(startOnServer("desktop"));
        ASSERT_TRUE(managed(window));
    }

    // Openbox lists what it offers for a window once it manages it.
    bool managed(xcb_window_t w) {
        return runUntil([&] { return !observer.words(w, "_NET_WM_ALLOWED_ACTIONS").empty(); }, 10000);
    }
    // The update check's passing notice has no task bar button.
    void expectNoticeOutOfTheTaskBar() {
        ASSERT_TRUE(plat::openNoticeWindow("A newer version is there.", 230));
        auto notice = static_cast<xcb_window_t>(plat::qt::backend().notice->winId());
        ASSERT_TRUE(managed(notice));
        EXPECT_TRUE(has(observer.atoms(notice, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"));
        plat::closeNoticeWindow();
    }
    void startTimer(const std::string& task) {
        for (char c : task) sendChar(*app, static_cast<unsigned char>(c));
        sendCommand(*app, CmdStartTimer);
    }
};

QProcess* Desktop::windowManager = nullptr;

// The sheet has one size: the window manager offers to move, minimise and
// close it, never to resize or maximise it.
TEST_F(Desktop, TheMainWindowAnnouncesItsFixedSize) {
    auto hints = observer.words(window, "WM_NORMAL_HINTS");
    ASSERT_GE(hints.size(), 9u);
    EXPECT_EQ(hints[0] & (PMinSize | PMaxSize), PMinSize | PMaxSize);
    EXPECT_EQ(hints[5], 670u);
    EXPECT_EQ(hints[6], 865u);
    EXPECT_EQ(hints[7], 670u);
    EXPECT_EQ(hints[8], 865u);
    auto actions = observer.atoms(window, "_NET_WM_ALLOWED_ACTIONS");
    for (const char* refused : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
        EXPECT_FALSE(has(actions, refused)) << refused;
    EXPECT_TRUE(has(actions, "_NET_WM_ACTION_MINIMIZE")) << "Esc and the task bar minimise it";
}

// Every message box and dialog is a dialog of its owner to the window
// manager: transient for it, of one size, asking for no minimise or
// maximise button, and the window manager offers neither resizing nor
// maximising. A box is wide enough for its caption in the title bar.
// Openbox 3.6 still offers to minimise a dialog and draws its button (no
// hint on a dialog window takes either away); the test after this one sees
// that this cannot lose the program.
TEST_F(Desktop, BoxesAndDialogsAreDialogsOfTheirOwner) {
    user.dialog = nullptr;
    user.messageBox = nullptr;
    struct Case {
        const char* name;
        std::function<void()> open;
        bool captioned;  // framed by the window manager with a title bar
    };
    const Case cases[] = {
        {"OK box", [] { plat::messageBox({"Sheet saved.", "Klemmora", plat::MbIconInformation}); }, true},
        {"Yes/No box", [] { plat::messageBox({"Pomodoro done?", "Klemmora", plat::MbYesNo | plat::MbIconQuestion}); },
         true},
        {"save prompt",
         [] { plat::messageBox({"Save the To-do Sheet?", "Klemmora", plat::MbYesNoCancel | plat::MbIconQuestion}); },
         true},
        {"long caption",
         [] {
             plat::messageBox(
                 {"Minutes for Break-Time\nmust be less than 20", "Value entered out of range", plat::MbIconWarning});
         },
         true},
        {"Settings", [this] { sendCommand(*app, CmdSettings); }, true},
        {"Quick Help", [this] { sendCommand(*app, CmdQuickHelp); }, true},
        {"About", [this] { sendCommand(*app, CmdAbout); }, false},
        {"Check-Up note", [this] { sendCommand(*app, CmdCheckUp); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool checked = false;
        onTheNextDialog([&](QDialog* d) {
            QPointer<QDialog> open(d);
            auto box = static_cast<xcb_window_t>(d->winId());
            checked = true;
            EXPECT_TRUE(managed(box));
            EXPECT_EQ(observer.words(box, "WM_TRANSIENT_FOR"), std::vector<std::uint32_t>{window});
            auto type = observer.atoms(box, "_NET_WM_WINDOW_TYPE");
            EXPECT_FALSE(type.empty() || type[0] != "_NET_WM_WINDOW_TYPE_DIALOG");
            auto hints = observer.words(box, "WM_NORMAL_HINTS");
            ASSERT_GE(hints.size(), 9u);
            EXPECT_EQ(hints[0] & (PMinSize | PMaxSize), PMinSize | PMaxSize);
            EXPECT_TRUE(hints[5] == hints[7] && hints[6] == hints[8]) << "minimum and maximum size differ";
            auto actions = observer.atoms(box, "_NET_WM_ALLOWED_ACTIONS");
            for (const char* refused :
                 {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
                EXPECT_FALSE(has(actions, refused)) << refused;
            // A captioned one asks for a title bar with a close button
            // only; a frameless one for no decoration at all, so no buttons.
            auto motif = observer.words(box, "_MOTIF_WM_HINTS");
            ASSERT_GE(motif.size(), 3u);
            EXPECT_TRUE(motif[0] & MwmDecorations);
            if (c.captioned) {
                EXPECT_TRUE(motif[0] & MwmFunctions);
                EXPECT_FALSE(motif[1] & (MwmAll | MwmFuncMinimize | MwmFuncMaximize)) << motif[1];
                EXPECT_FALSE(motif[2] & (MwmAll | MwmDecorMinimize | MwmDecorMaximize)) << motif[2];
            } else {
                EXPECT_EQ(motif[2], 0u);
            }
            if (auto* mb = qobject_cast<QMessageBox*>(d)) {
                QFont title = mb->font();
                title.setBold(true);
                EXPECT_GE(observer.geometry(box).width,
                          QFontMetrics(title).horizontalAdvance(mb->windowTitle()) + 3 * 20)
                    << "the caption does not fit beside the title bar's buttons";
            }
            QTimer::singleShot(0, [open] {
                if (open) open->done(QDialog::Rejected);
            });
        });
        c.open();
        EXPECT_TRUE(checked) << "nothing came up";
        runFor(50);
    }
}

// Openbox offers to minimise every dialog, whatever its hints say. A box
// minimised all the same takes its owner along, so the program stays in the
// task bar, and the task bar's button brings the sheet and the box back up,
// the box still waiting for its answer from the keyboard.
TEST_F(Desktop, AMinimisedBoxComesBackWithTheMainWindow) {
    if (QProcess::execute("xdotool", {"--version"}) != 0) GTEST_SKIP() << "xdotool is not installed";
    user.dialog = nullptr;
    user.messageBox = nullptr;
    int answer = 0;
    struct Case {
        const char* name;
        std::function<void()> open;
        QStringList keys;  // what answers it on the keyboard
    };
    const Case cases[] = {
        {"save prompt",
         [&] {
             answer = plat::messageBox({"To-do Sheet was modified.\nSave your changes?", "Klemmora",
                                        plat::MbYesNo | plat::MbIconInformation});
         },
         {"Tab", "space"}},
        {"Settings", [this] { sendCommand(*app, CmdSettings); }, {"Escape"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool reached = false, answered = false;
        onTheNextDialog([&](QDialog* d) {
            QPointer<QDialog> open(d);
            auto box = static_cast<xcb_window_t>(d->winId());
            // Whatever happens below, the box does not stay up for good.
            QTimer::singleShot(20000, [open] {
                if (open) open->done(QDialog::Accepted);
            });
            auto boxActive = [&] {
                auto active = observer.words(observer.root(), "_NET_ACTIVE_WINDOW");
                return !active.empty() && active[0] == box;
            };
            ASSERT_TRUE(managed(box));
            // The box is minimised once it is up and has the keyboard, as a
            // person sees it; an activation still on its way would bring it
            // straight back.
            ASSERT_TRUE(runUntil([&] { return observer.wmState(box) == 1 && boxActive(); }));
            // On a loaded machine openbox now and then lets a request go
            // (a focus change of the program's own still on its way); a
            // person would click again, and so does the test.
            bool minimised = false;
            for (int attempt = 0; attempt < 5 && !minimised; ++attempt) {
                observer.iconify(box);
                minimised = runUntil([&] { return observer.wmState(box) == 3 && observer.wmState(window) == 3; }, 1000);
            }
            EXPECT_TRUE(minimised) << "box " << observer.wmState(box) << ", main window " << observer.wmState(window);
            EXPECT_FALSE(has(observer.atoms(window, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"));
            const auto listed = observer.words(observer.root(), "_NET_CLIENT_LIST");
            EXPECT_NE(std::find(listed.begin(), listed.end(), window), listed.end()) << "the task bar lost the program";

            observer.activate(window);
            EXPECT_TRUE(runUntil([&] { return observer.wmState(box) == 1 && observer.wmState(window) == 1; }))
                << "box " << observer.wmState(box) << ", main window " << observer.wmState(window);
            EXPECT_TRUE(runUntil(boxActive)) << "the box is not the active window";
            EXPECT_EQ(QApplication::activeModalWidget(), open.data());
            reached = true;
            // Keys typed on the real keyboard answer No, or cancel.
            EXPECT_TRUE(runTool("xdotool", QStringList{"key"} + c.keys));
            answered = runUntil([&] { return !open || !open->isVisible(); }, 3000);
        });
        c.open();
        EXPECT_TRUE(reached) << "nothing came up";
        EXPECT_TRUE(answered) << "the keys did not reach it";
        runFor(50);
    }
    EXPECT_EQ(answer, plat::IdNo);
}

// The floating timer window is a utility window of the program, kept out of
// the task bar and the pager, and stays up while the sheet is minimised.
TEST_F(Desktop, TheTimerWindowHasNoTaskBarButtonAndOutlastsAMinimise) {
    startTimer("Write the report");
    ASSERT_TRUE(plat::timerWindowOpen());
    auto timer = static_cast<xcb_window_t>(plat::qt::backend().timerWindow->winId());
    ASSERT_TRUE(managed(timer));
    auto type = observer.atoms(timer, "_NET_WM_WINDOW_TYPE");
    ASSERT_FALSE(type.empty());
    EXPECT_EQ(type[0], "_NET_WM_WINDOW_TYPE_UTILITY");
    auto state = observer.atoms(timer, "_NET_WM_STATE");
    for (const char* wanted : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"})
        EXPECT_TRUE(has(state, wanted)) << wanted;
    EXPECT_FALSE(observer.words(timer, "WM_TRANSIENT_FOR").empty()) << "transient for the program's windows";

    // On a loaded machine openbox now and then lets a minimise go that
    // comes while the program's own activation is on its way; a person would
    // press Esc again, and so does the test.
    bool minimised = false;
    for (int attempt = 0; attempt < 5 && !minimised; ++attempt) {
        plat::minimizeWindow();
        minimised = runUntil([&] { return observer.wmState(window) == 3; }, 2000);
        if (!minimised) plat::restoreWindow();
    }
    ASSERT_TRUE(minimised) << "main window " << observer.wmState(window);
    runFor(300);
    EXPECT_EQ(observer.wmState(timer), 1) << "the minutes went with the sheet";
    plat::restoreWindow();
    EXPECT_TRUE(runUntil([&] { return observer.wmState(window) == 1; }));
    sendCommand(*app, CmdStopTimer);

    // The update check's passing notice has none either.
    ASSERT_NO_FATAL_FAILURE(expectNoticeOutOfTheTaskBar());
}

// A press and a release with no time between them (a touchpad's tap, a
// remote desktop) come before the window manager begins the drag it was
// asked for: nothing is left holding the pointer or the keyboard, and the
// window stays where it was. A drag with time between its steps still
// moves it.
TEST_F(Desktop, AClickWithNoGapOnTheTimerWindowLeavesNoGrab) {
    if (QProcess::execute("xdotool", {"--version"}) != 0) GTEST_SKIP() << "xdotool is not installed";
    startTimer("Write the report");
    auto timer = static_cast<xcb_window_t>(plat::qt::backend().timerWindow->winId());
    ASSERT_TRUE(managed(timer));
    runFor(300);
    const Observer::Geometry at = observer.geometry(timer);
    const QString x = QString::number(at.x + 20), y = QString::number(at.y + 20);
    ASSERT_TRUE(runTool("xdotool", {"mousemove", x, y, "mousedown", "1", "mouseup", "1"}));
    runFor(700);
    EXPECT_FALSE(observer.pointerGrabbed());
    EXPECT_FALSE(observer.keyboardGrabbed());
    ASSERT_TRUE(runTool("xdotool", {"mousemove", "400", "500"}));
    runFor(300);
    Observer::Geometry after = observer.geometry(timer);
    EXPECT_TRUE(after.x == at.x && after.y == at.y) << "moved to " << after.x << "," << after.y;

    ASSERT_TRUE(runTool("xdotool", {"mousemove", x, y, "sleep", "0.2", "mousedown", "1", "sleep", "0.3", "mousemove",
                                    "300", "400", "sleep", "0.3", "mousemove", "320", "420", "sleep", "0.3",
                                    "mouseup", "1"}));
    runFor(500);
    after = observer.geometry(timer);
    EXPECT_EQ(after.x, 300) << "the drag did not move it";
    EXPECT_EQ(after.y, 400);
    EXPECT_FALSE(observer.pointerGrabbed());
    EXPECT_FALSE(observer.keyboardGrabbed());
    sendCommand(*app, CmdStopTimer);
}

// The window manager answers each new title with two properties of its own
// (the visible name and icon name). While the seconds are shown the program
// hears none of them, and a minimise meanwhile is known as soon as anything
// reaches the program again.
TEST_F(Desktop, TheWindowManagersEchoesOfTheSecondsWakeNothing) {
    startTimer("Write the report");
    ASSERT_TRUE(app->timer.running);
    // The first tick hands the seconds to the thread.
    runFor(1500);
    PropertyCounter counter(window);
    QCoreApplication::instance()->installNativeEventFilter(&counter);
    int titles = 0;
    std::string last;
    const auto until = plat::monotonicMs() + 3500;
    while (plat::monotonicMs() < until) {
        runFor(100);
        std::string now = observer.text(window, "_NET_WM_VISIBLE_NAME");
        if (now != last) ++titles;
        last = now;
    }
    QCoreApplication::instance()->removeNativeEventFilter(&counter);
    EXPECT_GE(titles, 3) << "the window manager showed the seconds";
    EXPECT_EQ(counter.count, 0) << "property changes reached the program";

    observer.iconify(window);
    ASSERT_TRUE(runUntil([&] { return observer.wmState(window) == 3; }));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(plat::qt::backend().main.data(), &press);
    EXPECT_TRUE(plat::isMinimized()) << "the minimise during the seconds was missed";
    plat::restoreWindow();
    EXPECT_TRUE(runUntil([&] { return observer.wmState(window) == 1; }));
    sendCommand(*app, CmdStopTimer);

    // The update check's passing notice has none either.
    ASSERT_NO_FATAL_FAILURE(expectNoticeOutOfTheTaskBar());
}

// The tray icon waits for a tray host: a panel started after the program
// shows it, and so does one started again after it ended.
TEST_F(Desktop, ATrayHostStartedLaterGetsTheIcon) {
    ASSERT_EQ(observer.selectionOwner("_NET_SYSTEM_TRAY_S0"), 0u) << "a tray is there already";
    setUpTray(*app);
    ASSERT_TRUE(app->tray.created);
    // The icon is embedded when one of the program's windows with XEmbed
    // information lies inside the panel's.
    auto embeddedIn = [&](qint64 panelPid) {
        std::vector<xcb_window_t> all;
        observer.descendants(observer.root(), all);
        for (xcb_window_t w : all) {
            if (observer.words(w, "_XEMBED_INFO").empty()) continue;
            auto pid = observer.words(w, "_NET_WM_PID");
            if (pid.empty() || pid[0] != static_cast<std::uint32_t>(getpid())) continue;
            for (xcb_window_t up = observer.parent(w); up && up != observer.root(); up = observer.parent(up)) {
                auto owner = observer.words(up, "_NET_WM_PID");
                if (!owner.empty() && owner[0] == static_cast<std::uint32_t>(panelPid)) return true;
            }
        }
        return false;
    };
    runFor(500);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "first start of the panel" : "the panel started again");
        QProcess panel;
        panel.start("tint2", {});
        if (!panel.waitForStarted(5000)) GTEST_SKIP() << "tint2 is not installed";
        EXPECT_TRUE(runUntil([&] { return embeddedIn(panel.processId()); }, 15000)) << "no icon in the panel";
        panel.terminate();
        runUntil([&] { return panel.state() == QProcess::NotRunning; });
        EXPECT_TRUE(runUntil([&] { return observer.selectionOwner("_NET_SYSTEM_TRAY_S0") == 0; }));
        runFor(300);
    }
    EXPECT_TRUE(plat::trayIconExists());
}

}  // namespace
