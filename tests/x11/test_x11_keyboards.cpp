// SPDX-License-Identifier: GPL-3.0-or-later
// Typing on a real X server (the suite starts this program under Xvfb) with
// the layouts people write with, set by setxkbmap, and keys pressed through
// the server by xdotool: dead keys, Compose, AltGr and Ctrl shortcuts on a
// non-Latin layout reach the sheet and the saved file as they would from a
// person's keyboard. A clipboard held by a client that never answers does
// not hold up the window.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QProcess>
#include <QStringList>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/core/dispatch.h"
#include "app/state/ids.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/qt/qt_state.h"
#include "platform/qt/widgets_qt.h"
#include "platform/services.h"
#include "platform/window.h"
#include "storage/task_file_format.h"
#include "tests/world/world.h"
#include "tests/x11/observer.h"

namespace {

bool layout(const QStringList& args) {
    bool ok = runTool("setxkbmap", args);
    // The program reads the new keymap from the server's notice of it, and
    // Qt shows no sign of having done so: a pause is all there is.
    runFor(300);
    return ok;
}

// Keys by their keysym names, pressed and let go one after the other.
bool keys(const QStringList& names) {
    QStringList args{"key", "--delay", "40"};
    args << names;
    return runTool("xdotool", args);
}

std::string savedRow(const std::string& path, int row) {
    std::string bytes = readAll(path);
    TaskFileImage image = decodeTaskFile(std::vector<unsigned char>(bytes.begin(), bytes.end()), TaskLayout::Rows25);
    return std::string(image.text[row], strnlen(image.text[row], LineBytes));
}

class X11Keyboards : public ProgramOnServer {
protected:
    void SetUp() override {
        ASSERT_TRUE(world::startBackend(false)) << "no X server: run under xvfb-run";
        ASSERT_TRUE(layout({"us", "-option", ""}));
        ASSERT_NO_FATAL_FAILURE(startOnServer("x11keys"));
        QWidget* main = plat::qt::backend().main.data();
        ASSERT_TRUE(runUntil([main] { return main->windowHandle() && main->windowHandle()->isExposed(); }));
        ASSERT_TRUE(runTool("xdotool", {"windowfocus", "--sync", QString::number(window)}));
        ASSERT_TRUE(runUntil([this] { return app->hasFocus; }));
    }
    void TearDown() override {
        layout({"us", "-option", ""});
        ProgramOnServer::TearDown();
    }
    std::string line(int row) const {
        return std::string(app->todo.lines.lineText[row], strnlen(app->todo.lines.lineText[row], LineBytes));
    }
    bool save() {
        return keys({"ctrl+s"}) && runUntil([this] { return !app->sheetModified; });
    }
    // Whether the line becomes this text once the keys are handled.
    bool lineBecomes(const std::string& text) {
        return runUntil([&] { return line(0) == text; });
    }
};

struct LayoutCase {
    const char* name;
    QStringList setxkbmap;
    QStringList keys;
    std::string saved;  // the line's bytes in the saved file
};

const LayoutCase LayoutCases[] = {
    {"GermanDeadKeys", {"de"}, {"dead_acute", "e", "dead_grave", "a", "dead_circumflex", "o"}, "\xe9\xe0\xf4"},
    {"FrenchDeadKeys", {"fr"}, {"dead_circumflex", "e", "dead_diaeresis", "i"}, "\xea\xef"},
    // The apostrophe of US-International is a dead key: with a blank it is
    // the apostrophe itself.
    {"UsInternational", {"us", "-variant", "intl"}, {"d", "o", "n", "dead_acute", "space", "t"}, "don't"},
    {"SpanishLetterAndDeadKey", {"es"}, {"ntilde", "dead_acute", "a"}, "\xf1\xe1"},
    {"Compose",
     {"us", "-option", "compose:ralt"},
     {"Multi_key", "comma", "c", "Multi_key", "apostrophe", "a"},
     "\xe7\xe1"},
    // A letter with no Windows-1252 byte types one '?', as a paste gives it.
    {"RussianLetters", {"ru"}, {"Cyrillic_de", "Cyrillic_a"}, "??"},
    // What a US layout types stays what it was.
    {"UsPlain", {"us"}, {"T", "a", "s", "k", "space", "exclam", "2"}, "Task !2"},
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class X11LayoutTest : public X11Keyboards, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(X11LayoutTest, TypedAndSavedBytes) {
    const LayoutCase& c = GetParam();
    ASSERT_TRUE(layout(c.setxkbmap));
    ASSERT_TRUE(keys(c.keys));
    EXPECT_TRUE(lineBecomes(c.saved));
    EXPECT_EQ(line(0), c.saved);
    ASSERT_TRUE(save()) << "Ctrl+S under this layout";
    EXPECT_EQ(savedRow(app->sheetFilePath, 0), c.saved);
}

INSTANTIATE_TEST_SUITE_P(Layouts, X11LayoutTest, ::testing::ValuesIn(LayoutCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

// Under a Russian layout the keys of S, T and C are Ctrl+S, Ctrl+T and
// Ctrl+C, as in every program.
TEST_F(X11Keyboards, CtrlShortcutsByTheKeyUnderARussianLayout) {
    ASSERT_TRUE(keys({"t", "e", "a"}));
    ASSERT_TRUE(lineBecomes("tea")) << line(0);
    ASSERT_TRUE(layout({"ru"}));
    ASSERT_TRUE(keys({"ctrl+Cyrillic_ie"}));  // the key of T
    EXPECT_TRUE(runUntil([this] { return app->todo.scores.count[0] == 1; }));
    EXPECT_EQ(app->todo.scores.count[0], 1);
    EXPECT_EQ(app->todo.scores.cell[0][0], 'x');
    plat::clipboardSetText("nothing yet");
    ASSERT_TRUE(keys({"ctrl+Cyrillic_es"}));  // C
    std::string clip;
    EXPECT_TRUE(runUntil([&] { return plat::clipboardGetText(clip) && clip == "tea"; }));
    EXPECT_EQ(clip, "tea");
    ASSERT_TRUE(app->sheetModified);
    ASSERT_TRUE(keys({"ctrl+Cyrillic_yeru"}));  // S
    EXPECT_TRUE(runUntil([this] { return !app->sheetModified; })) << "Ctrl+S saved the sheet";
    EXPECT_EQ(savedRow(app->sheetFilePath, 0), "tea");
    EXPECT_EQ(line(0), "tea") << "no shortcut typed a letter";
}

// AltGr types the characters of its level, also on the keys of Ctrl
// shortcuts: never a save, a mark or a copy.
TEST_F(X11Keyboards, AltGrTypesAndIsNoShortcut) {
    ASSERT_TRUE(layout({"de"}));
    plat::clipboardSetText("before");
    const bool pressed = runTool("xdotool", {"keydown", "ISO_Level3_Shift", "key", "--delay", "40", "q", "e", "c", "t",
                                             "s", "keyup", "ISO_Level3_Shift"});
    ASSERT_TRUE(pressed);
    // @, the euro, the cent, t's and s's letters without a byte; once they
    // are typed, the keys before them have all been handled.
    EXPECT_TRUE(lineBecomes("@\x80\xa2??"));
    EXPECT_EQ(line(0), "@\x80\xa2??");
    EXPECT_EQ(app->todo.scores.count[0], 0);
    EXPECT_TRUE(app->sheetModified);
    std::string clip;
    EXPECT_TRUE(plat::clipboardGetText(clip));
    EXPECT_EQ(clip, "before");
}

// ---- the clipboard of another client --------------------------------------

// A second client of the server that takes the clipboard; it answers the
// requests for its text, or, told so, never answers anything.
class ClipboardOwner {
public:
    // firstAnswerMs: how long it takes over its first answer, as a busy
    // program does.
    explicit ClipboardOwner(bool answers, std::string text = {}, int firstAnswerMs = 0)
        : answers_(answers), text_(std::move(text)), firstAnswerMs_(firstAnswerMs), c_(server_.connection()) {
        if (!server_.ok()) return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          screen->root_visual, 0, nullptr);
        clipboard_ = server_.atom("CLIPBOARD");
        targets_ = server_.atom("TARGETS");
        utf8_ = server_.atom("UTF8_STRING");
        xcb_set_selection_owner(c_, window_, clipboard_, XCB_CURRENT_TIME);
        owns_ = server_.selectionOwner("CLIPBOARD") == window_;
        if (answers_) worker_ = std::thread([this] { serve(); });
    }
    ~ClipboardOwner() {
        stop_ = true;
        if (worker_.joinable()) worker_.join();
    }
    bool owns() const { return owns_; }
    int requests() const { return requests_; }

private:
    void serve() {
        while (!stop_) {
            xcb_generic_event_t* e = xcb_poll_for_event(c_);
            if (!e) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                auto* q = reinterpret_cast<xcb_selection_request_event_t*>(e);
                if (requests_++ == 0 && firstAnswerMs_ > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(firstAnswerMs_));
                xcb_selection_notify_event_t n{};
                n.response_type = XCB_SELECTION_NOTIFY;
                n.time = q->time;
                n.requestor = q->requestor;
                n.selection = q->selection;
                n.target = q->target;
                n.property = q->property;
                if (q->target == targets_) {
                    xcb_atom_t list[] = {targets_, utf8_};
                    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, q->requestor, q->property, XCB_ATOM_ATOM, 32, 2,
                                        list);
                } else if (q->target == utf8_) {
                    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, q->requestor, q->property, utf8_, 8,
                                        static_cast<std::uint32_t>(text_.size()), text_.data());
                } else {
                    n.property = XCB_ATOM_NONE;
                }
                xcb_send_event(c_, 0, q->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
                xcb_flush(c_);
            }
            std::free(e);
        }
    }
    Observer server_;  // its connection to the server, and the atoms' names
    bool answers_;
    std::string text_;
    int firstAnswerMs_;
    xcb_connection_t* c_;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0, targets_ = 0, utf8_ = 0;
    bool owns_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread worker_;
};

// Ctrl+V with a clipboard whose owner never answers gives up within about a
// second and says so in the event log; the keys typed right after it are
// handled at once.
TEST_F(X11Keyboards, PasteFromAnOwnerThatNeverAnswers) {
    ClipboardOwner owner(false);
    ASSERT_TRUE(owner.owns());
    const std::size_t logged = app->log.lines.size();
    const auto before = plat::monotonicMs();
    ASSERT_TRUE(keys({"ctrl+v", "o", "k"}));
    EXPECT_TRUE(lineBecomes("ok"));
    const auto took = plat::monotonicMs() - before;
    EXPECT_LT(took, 2000 + 1000) << "the keys and the paste took " << took << " ms";
    EXPECT_EQ(line(0), "ok") << "the window took the keys after the paste";
    ASSERT_GT(app->log.lines.size(), logged);
    EXPECT_EQ(app->log.lines.back(), "Paste: no answer from the clipboard's owner");

    // The paste itself, timed alone.
    const auto start = plat::monotonicMs();
    sendCommand(*app, CmdPaste);
    EXPECT_LT(plat::monotonicMs() - start, 2000);
    EXPECT_EQ(line(0), "ok");
}

// While Ctrl+V waits for an owner that never answers, the window repaints
// what another window uncovered, and no other event reaches the program:
// a timer that runs meanwhile fires after the paste. The paste gives up
// within two seconds, says so, and the keys typed after Ctrl+V come after.
TEST_F(X11Keyboards, WindowRepaintsWhileAPasteWaits) {
    ClipboardOwner owner(false);
    ASSERT_TRUE(owner.owns());
    std::atomic<bool> pasting{false};
    std::atomic<std::int64_t> pasteStart{0}, pasteEnd{0};
    std::vector<plat::EventKind> duringPaste;
    int timerFires = 0;
    constexpr int SomeTimer = 4711;  // one the program has no use for
    plat::setDispatcher([&](const plat::Event& e) {
        // Ctrl+V pastes as the character it types, 22.
        const bool paste = e.kind == plat::EventKind::Char && e.a == 0x16;
        if (pasting) duringPaste.push_back(e.kind);
        if (e.kind == plat::EventKind::Timer && e.a == SomeTimer) ++timerFires;
        if (!paste) return dispatch(*app, e);
        pasteStart = plat::monotonicMs();
        pasting = true;
        std::string r = dispatch(*app, e);
        pasting = false;
        pasteEnd = plat::monotonicMs();
        return r;
    });
    Observer look;
    ASSERT_TRUE(look.ok());
    const long sheet = look.screenPixel(window, 300, 400);
    ASSERT_GE(sheet, 0);
    ASSERT_NE(sheet, 0xff0000);
    // Looks from its own thread while the program's thread waits.
    std::atomic<bool> repaintedWhilePasting{false}, uncovered{false};
    std::thread watcher([&] {
        const auto until = plat::monotonicMs() + 10000;
        while (!pasting && plat::monotonicMs() < until) std::this_thread::yield();
        if (!pasting) return;
        look.coverAndUncover(window, 300, 400);
        uncovered = true;
        while (pasting) {
            if (look.screenPixel(window, 300, 400) == sheet) {
                repaintedWhilePasting = bool(pasting);
                return;
            }
        }
    });
    const std::size_t logged = app->log.lines.size();
    ASSERT_TRUE(plat::setTimer(SomeTimer, 50));
    ASSERT_TRUE(keys({"ctrl+v", "o", "k"}));
    EXPECT_TRUE(lineBecomes("ok"));
    watcher.join();
    plat::killTimer(SomeTimer);
    EXPECT_TRUE(uncovered) << "the paste was seen to start";
    EXPECT_TRUE(repaintedWhilePasting) << "the uncovered part was repainted during the paste";
    EXPECT_EQ(look.screenPixel(window, 300, 400), sheet);
    for (plat::EventKind k : duringPaste) EXPECT_EQ(k, plat::EventKind::Paint) << "only repaints during the paste";
    EXPECT_GT(timerFires, 0) << "the timer ran after the paste";
    EXPECT_LT(pasteEnd - pasteStart, 2000);
    EXPECT_GE(pasteEnd - pasteStart, 900) << "it waited for the owner";
    EXPECT_EQ(line(0), "ok");
    ASSERT_GT(app->log.lines.size(), logged);
    EXPECT_NE(std::find(app->log.lines.begin() + static_cast<std::ptrdiff_t>(logged), app->log.lines.end(),
                        "Paste: no answer from the clipboard's owner"),
              app->log.lines.end());
}

// A countdown's title goes on counting the seconds while the paste waits.
TEST_F(X11Keyboards, TheCountdownGoesOnWhileAPasteWaits) {
    for (char c : std::string("Write")) sendChar(*app, static_cast<unsigned char>(c));
    sendCommand(*app, CmdStartTimer);
    ASSERT_TRUE(app->timer.running);
    Observer look;
    ASSERT_TRUE(look.ok());
    const xcb_window_t w = window;
    // Two changes of the title: the seconds are shown by then.
    for (int i = 0; i < 2; ++i) {
        const std::string shown = look.title(w);
        ASSERT_TRUE(runUntil([&] { return look.title(w) != shown; })) << shown;
    }
    ClipboardOwner owner(false);
    ASSERT_TRUE(owner.owns());
    std::atomic<bool> pasting{false};
    plat::setDispatcher([&](const plat::Event& e) {
        if (e.kind != plat::EventKind::Char || e.a != 0x16) return dispatch(*app, e);
        pasting = true;
        std::string r = dispatch(*app, e);
        pasting = false;
        return r;
    });
    std::atomic<bool> changedWhilePasting{false}, seen{false};
    std::thread watcher([&] {
        const auto until = plat::monotonicMs() + 10000;
        while (!pasting && plat::monotonicMs() < until) std::this_thread::yield();
        const std::string first = look.title(w);
        seen = bool(pasting);
        while (pasting) {
            if (look.title(w) != first && pasting) {
                changedWhilePasting = true;
                return;
            }
        }
    });
    ASSERT_TRUE(keys({"ctrl+v"}));
    watcher.join();
    EXPECT_TRUE(seen) << "the paste was seen to start";
    EXPECT_TRUE(changedWhilePasting) << "the title changed during the paste";
    // The countdown goes on by its ticks afterwards.
    const std::string after = look.title(w);
    EXPECT_TRUE(runUntil([&] { return look.title(w) != after; })) << after;
    EXPECT_EQ(look.title(w).rfind("25 min ", 0), 0u) << look.title(w);
}

// An owner slow to answer: what is typed while the paste waits for it is
// typed after the pasted text, in order.
TEST_F(X11Keyboards, KeysTypedWhileAPasteWaitsComeAfterIt) {
    ClipboardOwner owner(true, "AB", 400);
    ASSERT_TRUE(owner.owns());
    ASSERT_TRUE(keys({"ctrl+v", "o", "k"}));
    EXPECT_TRUE(lineBecomes("ABok"));
    EXPECT_EQ(line(0), "ABok");
}

// An owner that answers is read as before, through the same wait.
TEST_F(X11Keyboards, PasteFromAnotherClient) {
    ClipboardOwner owner(true, "caf\xc3\xa9 \xd0\x96");
    ASSERT_TRUE(owner.owns());
    ASSERT_TRUE(keys({"ctrl+v"}));
    EXPECT_TRUE(lineBecomes("caf\xe9 ?"));
    EXPECT_EQ(line(0), "caf\xe9 ?");
    EXPECT_GE(owner.requests(), 2) << "the question and the text";
}

}  // namespace
