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
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dispatch.h"
#include "app/ids.h"
#include "app/tray.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/modal.h"
#include "platform/qt/qt_state.h"
#include "platform/qt/widgets_qt.h"
#include "platform/testing.h"
#include "platform/tray.h"
#include "platform/window.h"
#include "tests/world/world.h"

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

class Observer {
public:
    Observer() : c_(xcb_connect(nullptr, nullptr)) {}
    ~Observer() { xcb_disconnect(c_); }
    bool ok() const { return c_ && !xcb_connection_has_error(c_); }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root; }

    xcb_atom_t atom(const char* name) {
        Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    std::string atomName(xcb_atom_t a) {
        Reply<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, a), nullptr));
        return r ? std::string(xcb_get_atom_name_name(r.get()), xcb_get_atom_name_name_length(r.get())) : "";
    }
    // A property's 32-bit words; empty when the window has none.
    std::vector<std::uint32_t> words(xcb_window_t w, const char* prop) {
        Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, atom(prop), XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr));
        if (!r || r->format != 32) return {};
        auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
        return {v, v + xcb_get_property_value_length(r.get()) / 4};
    }
    std::string text(xcb_window_t w, const char* prop) {
        Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, atom(prop), XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr));
        if (!r || r->format != 8) return {};
        return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
    }
    std::vector<std::string> atoms(xcb_window_t w, const char* prop) {
        std::vector<std::string> names;
        for (std::uint32_t a : words(w, prop)) names.push_back(atomName(a));
        return names;
    }
    xcb_window_t parent(xcb_window_t w) {
        Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
        return r ? r->parent : 0;
    }
    std::vector<xcb_window_t> children(xcb_window_t w) {
        Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
        if (!r) return {};
        auto* c = xcb_query_tree_children(r.get());
        return {c, c + xcb_query_tree_children_length(r.get())};
    }
    // Every window below w, w included.
    void descendants(xcb_window_t w, std::vector<xcb_window_t>& out) {
        out.push_back(w);
        for (xcb_window_t c : children(w)) descendants(c, out);
    }
    // Whether some client holds the pointer or the keyboard: a grab of our
    // own succeeds only where none does (and is let go at once).
    bool pointerGrabbed() {
        Reply<xcb_grab_pointer_reply_t> r(xcb_grab_pointer_reply(
            c_, xcb_grab_pointer(c_, 0, root(), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                                 XCB_CURRENT_TIME),
            nullptr));
        xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
        xcb_flush(c_);
        return !r || r->status != XCB_GRAB_STATUS_SUCCESS;
    }
    bool keyboardGrabbed() {
        Reply<xcb_grab_keyboard_reply_t> r(xcb_grab_keyboard_reply(
            c_, xcb_grab_keyboard(c_, 0, root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr));
        xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
        xcb_flush(c_);
        return !r || r->status != XCB_GRAB_STATUS_SUCCESS;
    }
    xcb_window_t selectionOwner(const char* selection) {
        Reply<xcb_get_selection_owner_reply_t> r(
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, atom(selection)), nullptr));
        return r ? r->owner : 0;
    }
    // Asks the window manager to minimise a window, as a task bar does.
    void iconify(xcb_window_t w) {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = w;
        m.type = atom("WM_CHANGE_STATE");
        m.data.data32[0] = 3;  // IconicState
        xcb_send_event(c_, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
        xcb_flush(c_);
    }
    // Asks the window manager to bring a window up, as a task bar's button does.
    void activate(xcb_window_t w) {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = w;
        m.type = atom("_NET_ACTIVE_WINDOW");
        m.data.data32[0] = 2;  // from a pager or task bar
        m.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c_, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
        xcb_flush(c_);
    }
    int wmState(xcb_window_t w) {
        auto v = words(w, "WM_STATE");
        return v.empty() ? -1 : static_cast<int>(v[0]);
    }
    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Geometry geometry(xcb_window_t w) {
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
        Reply<xcb_translate_coordinates_reply_t> t(
            xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root(), 0, 0), nullptr));
        if (!g || !t) return {};
        return {t->dst_x, t->dst_y, g->width, g->height};
    }

private:
    xcb_connection_t* c_;
};

// Lets the program run for a while, its timers and the server's events included.
void runFor(int ms) {
    const auto until = plat::monotonicMs() + ms;
    while (plat::monotonicMs() < until) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Runs the program until done() holds or the deadline passes; the deadline
// is long, as a window manager on a loaded machine can take seconds to act,
// and a wait that is met ends at once.
bool runUntil(const std::function<bool()>& done, int ms = 20000) {
    const auto until = plat::monotonicMs() + ms;
    while (!done() && plat::monotonicMs() < until) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

bool has(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// Runs a helper program (xdotool) to its end while the program goes on
// handling what the server sends it.
bool runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000)) return false;
    runUntil([&] { return p.state() == QProcess::NotRunning; }, 10000);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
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

// Motif hints, as window managers read them: flags, functions, decorations.
constexpr std::uint32_t MwmFunctions = 1, MwmDecorations = 2;
constexpr std::uint32_t MwmAll = 1, MwmFuncMinimize = 8, MwmFuncMaximize = 16;
constexpr std::uint32_t MwmDecorMinimize = 32, MwmDecorMaximize = 64;
// WM_NORMAL_HINTS: the flags and where the minimum and maximum sizes are.
constexpr std::uint32_t PMinSize = 16, PMaxSize = 32;

class Desktop : public ::testing::Test {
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
        ASSERT_TRUE(observer.ok());
        site = world::makeSite("desktop");
        world::makeWorkFolders(site);
        world::nameWorkDir(site);
        world::installQuietUser(user, plat::IdNo);
        app = std::make_unique<App>();
        ASSERT_TRUE(world::startProgram(*app));
        plat::setDispatcher([this](const plat::Event& e) { return dispatch(*app, e); });
        plat::showMainWindow();
        window = static_cast<xcb_window_t>(plat::qt::backend().main->winId());
        ASSERT_TRUE(managed(window));
    }
    void TearDown() override {
        if (app) plat::setDispatcher([this](const plat::Event& e) { return dispatch(*app, e); });
        world::endProgram(app);
        world::resetPlatform();
        world::removeSite(site);
    }

    // Openbox lists what it offers for a window once it manages it.
    bool managed(xcb_window_t w) {
        return runUntil([&] { return !observer.words(w, "_NET_WM_ALLOWED_ACTIONS").empty(); }, 10000);
    }
    void startTimer(const std::string& task) {
        for (char c : task) sendChar(*app, static_cast<unsigned char>(c));
        sendCommand(*app, CmdStartTimer);
    }

    world::Site site;
    plat::ScriptedUser user;
    std::unique_ptr<App> app;
    Observer observer;
    xcb_window_t window = 0;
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
        auto* poll = new QTimer;
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            poll->stop();
            poll->deleteLater();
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
        poll->start();
        // A dialog that never comes up stops the watch; the checks then fail.
        QTimer::singleShot(8000, poll, [poll] { poll->stop(); });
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
        auto* poll = new QTimer;
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            poll->stop();
            poll->deleteLater();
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
        poll->start();
        QTimer::singleShot(8000, poll, [poll] { poll->stop(); });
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
    ASSERT_TRUE(plat::openNoticeWindow("A newer version is there.", 230));
    auto notice = static_cast<xcb_window_t>(plat::qt::backend().notice->winId());
    ASSERT_TRUE(managed(notice));
    EXPECT_TRUE(has(observer.atoms(notice, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"));
    plat::closeNoticeWindow();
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
    ASSERT_TRUE(plat::openNoticeWindow("A newer version is there.", 230));
    auto notice = static_cast<xcb_window_t>(plat::qt::backend().notice->winId());
    ASSERT_TRUE(managed(notice));
    EXPECT_TRUE(has(observer.atoms(notice, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"));
    plat::closeNoticeWindow();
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
