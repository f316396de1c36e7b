// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 window layer's own contract: what the real windows, dialogs and
// message boxes do with real messages and keys, where the platform-neutral
// tests answer through the scripted user.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/modal.h"
#include "platform/surface.h"
#include "platform/testing.h"
#include "platform/tray.h"
#include "platform/win32/gui_win32.h"
#include "platform/window.h"
#include "tests/win32/screen_places.h"

namespace {

// Every event the window hands to the program.
struct Recorder {
    std::vector<plat::Event> events;
    Recorder() {
        plat::initBackend(0, nullptr);
        // With a scripted user installed the boxes would be answered by it; these tests need the
        // real windows to open.
        plat::setScriptedUser(nullptr);
        plat::setDispatcher([this](const plat::Event& e) {
            // Paint messages come whenever the system finds something to redraw, so recording them
            // would make the event counts below depend on chance.
            if (e.kind != plat::EventKind::Paint) events.push_back(e);
            return std::string();
        });
    }
    // The dispatcher holds this object's address, so it is taken out before the object goes. The
    // window is destroyed and its last messages are handled first, while there is still a list to
    // record them in.
    ~Recorder() {
        plat::destroyMainWindow();
        plat::processEvents();
        plat::setDispatcher(nullptr);
    }
};

// Runs `act` from inside the modal loop of whatever opens next, once the
// window with that caption is there.
std::function<void(HWND)> pendingAct;
// A timer procedure gets no user data, so the caption and the action wait in these two variables.
// They hold one request at a time: a second whenShown replaces the first.
std::wstring pendingCaption;

// A timer procedure without a window is called by whatever message loop the thread is running, and
// so also by the modal loop of a dialog that blocks the test. As long as the window is not there
// it just returns, and the next tick looks again.
void CALLBACK actOnWindow(HWND, UINT, UINT_PTR id, DWORD) {
    // #32770 is the system's window class for dialogs, and message boxes have it too, so one
    // lookup serves both.
    HWND w = FindWindowW(L"#32770", pendingCaption.c_str());
    if (!w) return;
    // The timer goes before the action runs. The window can stay open for a while after the action
    // has posted its keys, and another tick would then run the action a second time.
    KillTimer(nullptr, id);
    pendingAct(w);
}

// Must be called before the dialog or box is opened, since opening it does not return until it is
// closed. The caption has to match the window's title exactly.
void whenShown(const std::wstring& caption, std::function<void(HWND)> act) {
    pendingCaption = caption;
    pendingAct = std::move(act);
    // Without a window the system ignores the id given here and picks its own, which is the one
    // the timer procedure receives and kills.
    SetTimer(nullptr, 0, 50, actOnWindow);
}

// The key is posted, not sent, so that it passes through the modal loop: the loop's dialog
// handling is what turns Return and Escape into button commands. A sent message would go straight
// to the control's window procedure.
void pressKey(HWND w, WPARAM vk) {
    PostMessageW(w, WM_KEYDOWN, vk, 0);
    // Bits 30 and 31 say that the key was down before and is now being released, as in a real
    // WM_KEYUP.
    PostMessageW(w, WM_KEYUP, vk, 0xC0000000);
}

// The buffer starts zeroed, so a control that does not exist reads as an empty string; text beyond
// 255 bytes is cut.
std::string itemText(HWND dlg, int id) {
    char buf[256] = {};
    GetDlgItemTextA(dlg, id, buf, sizeof buf);
    return buf;
}

}  // namespace

TEST(Win32WindowTest, MessagesBecomeTheProgramsEvents) {
    Recorder r;
    ASSERT_TRUE(plat::createMainWindow("Klemmora - test", 60, 0, 670, 865));
    HWND w = FindWindowW(L"MainAppClass", nullptr);
    ASSERT_NE(w, nullptr);
    struct Row {
        UINT msg;
        WPARAM wp;
        LPARAM lp;
        bool delivered;
        plat::EventKind kind;
        int a, x, y;
    };
    const Row rows[] = {
        {WM_KEYDOWN, VK_F5, 0, true, plat::EventKind::KeyDown, plat::VkF5, 0, 0},
        {WM_KEYDOWN, 'T', 0, true, plat::EventKind::KeyDown, 'T', 0, 0},
        {WM_KEYDOWN, VK_OEM_1, 0, false, {}, 0, 0, 0},  // a key no handler knows
        {WM_KEYUP, VK_CONTROL, 0, true, plat::EventKind::KeyUp, plat::VkControl, 0, 0},
        {WM_CHAR, 'a', 0, true, plat::EventKind::Char, 'a', 0, 0},
        {WM_CHAR, 19, 0, true, plat::EventKind::Char, 19, 0, 0},  // Ctrl+S
        {WM_CHAR, 127, 0, false, {}, 0, 0, 0},                  // Ctrl+Backspace types nothing
        {WM_CHAR, 0x20AC, 0, true, plat::EventKind::Char, 0x80, 0, 0},  // the euro's Windows-1252 byte
        {WM_CHAR, 0x0416, 0, true, plat::EventKind::Char, '?', 0, 0},   // no byte for it: one '?'
        {WM_IME_CHAR, 0xE9, 0, true, plat::EventKind::Char, 0xE9, 0, 0},  // an input method's character
        {WM_UNICHAR, 0x20AC, 0, true, plat::EventKind::Char, 0x80, 0, 0},
        {WM_UNICHAR, 0x1F345, 0, true, plat::EventKind::Char, '?', 0, 0},
        {WM_CHAR, 0xD83C, 0, false, {}, 0, 0, 0},  // a pair's first half types nothing,
        {WM_CHAR, 0xDF45, 0, true, plat::EventKind::Char, '?', 0, 0},  // its second the one '?'
        {WM_DEADCHAR, 0xB4, 0, false, {}, 0, 0, 0},  // a dead key's accent waits for its letter
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 7), true, plat::EventKind::LButtonDown, 0, 5, 7},
        {WM_RBUTTONUP, 0, MAKELPARAM(300, 12), true, plat::EventKind::RButtonUp, 0, 300, 12},
        {WM_TIMER, 400, 0, true, plat::EventKind::Timer, 400, 0, 0},
        {WM_USER + 2, 5, 0, true, plat::EventKind::User, WM_USER + 2, 0, 0},
        {WM_CLOSE, 0, 0, true, plat::EventKind::Close, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "message " << row.msg << " " << row.wp);
        r.events.clear();
        SendMessageW(w, row.msg, row.wp, row.lp);
        if (!row.delivered) {
            EXPECT_TRUE(r.events.empty());
            continue;
        }
        ASSERT_EQ(r.events.size(), 1u);
        EXPECT_EQ(r.events[0].kind, row.kind);
        EXPECT_EQ(r.events[0].a, row.a);
        EXPECT_EQ(r.events[0].x, row.x);
        EXPECT_EQ(r.events[0].y, row.y);
    }
    // Close asks the program; only the program destroys the window.
    EXPECT_TRUE(IsWindow(w));
}

// A dead key's accent and its letter as the system's keyboard handling
// posts them, through the window's own message loop: the accent waits,
// the composed letter types; an input method's character types the same.
TEST(Win32WindowTest, DeadKeysAndInputMethodsTypeThroughTheMessageLoop) {
    Recorder r;
    ASSERT_TRUE(plat::createMainWindow("Klemmora - test", 60, 0, 670, 865));
    HWND w = FindWindowW(L"MainAppClass", nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(SendMessageW(w, WM_UNICHAR, UNICODE_NOCHAR, 0), TRUE) << "the window takes WM_UNICHAR";
    r.events.clear();
    const std::pair<UINT, WPARAM> posted[] = {
        {WM_DEADCHAR, 0xB4}, {WM_CHAR, 0xE9},    // ´ then e
        {WM_DEADCHAR, 0x5E}, {WM_CHAR, 0xF4},    // ^ then o
        {WM_DEADCHAR, 0x27}, {WM_CHAR, 0x27}, {WM_CHAR, 't'},  // US-International's ' then a blank
        {WM_IME_CHAR, 0xE7}, {WM_IME_CHAR, 0x3042}, {WM_UNICHAR, 0xF1},
    };
    for (const auto& [msg, ch] : posted) PostMessageW(w, msg, ch, 1);
    DWORD until = GetTickCount() + 2000;
    std::string typed;
    while (GetTickCount() < until && typed.size() < 7) {
        plat::processEvents();
        typed.clear();
        for (const plat::Event& e : r.events)
            if (e.kind == plat::EventKind::Char) typed += char(e.a);
        Sleep(5);
    }
    EXPECT_EQ(typed, "\xe9\xf4't\xe7?\xf1");
}

TEST(Win32WindowTest, TimersCaretAndTitleFollowTheCalls) {
    Recorder r;
    ASSERT_TRUE(plat::createMainWindow("Klemmora - test", 60, 0, 670, 865));
    EXPECT_EQ(plat::title(), "Klemmora - test");
    plat::setTitle("24:59 - Klemmora");
    wchar_t shown[64] = {};
    // Read back from the window itself, so that a title which is merely remembered by the layer
    // does not pass.
    GetWindowTextW(FindWindowW(L"MainAppClass", nullptr), shown, 64);
    EXPECT_STREQ(shown, L"24:59 - Klemmora");

    r.events.clear();
    ASSERT_TRUE(plat::setTimer(400, 20));
    EXPECT_TRUE(plat::timerActive(400));
    EXPECT_EQ(plat::timerInterval(400), 20);
    // Waits for the 20 ms timer for at most two seconds, and stops as soon as the newest event is
    // a timer's.
    DWORD until = GetTickCount() + 2000;
    while (GetTickCount() < until &&
           (r.events.empty() || r.events.back().kind != plat::EventKind::Timer)) {
        plat::processEvents();
        Sleep(5);
    }
    ASSERT_FALSE(r.events.empty());
    EXPECT_EQ(r.events.back().kind, plat::EventKind::Timer);
    EXPECT_EQ(r.events.back().a, 400);
    plat::killTimer(400);
    EXPECT_FALSE(plat::timerActive(400));
    EXPECT_EQ(plat::timerInterval(400), 20);  // what it was last set to

    plat::createCaret(6, 18);
    EXPECT_FALSE(plat::caretVisible());
    plat::setCaretPos(60, 70);
    plat::showCaret();
    plat::showCaret();  // shown once, hidden once: the counts never drift
    EXPECT_TRUE(plat::caretVisible());
    plat::hideCaret();
    EXPECT_FALSE(plat::caretVisible());
    // The position outlasts hiding the caret; after destroyCaret x reads -1.
    EXPECT_EQ(plat::caretPos().x, 60);
    EXPECT_EQ(plat::caretPos().y, 70);
    plat::destroyCaret();
    EXPECT_EQ(plat::caretPos().x, -1);
}

// The caret is drawn by the system from its picture and blinks: what the
// window shows under it changes while the messages flow.
TEST(Win32WindowTest, TheCaretBlinksOnTheWindow) {
    Recorder r;
    ASSERT_TRUE(plat::createMainWindow("Klemmora - test", 60, 0, 670, 865));
    plat::showMainWindow();
    HWND w = FindWindowW(L"MainAppClass", nullptr);
    ASSERT_NE(w, nullptr);
    HDC dc = GetDC(w);
    RECT all{0, 0, 670, 865};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    plat::createCaret(6, 18);
    plat::setCaretPos(60, 70);
    plat::showCaret();
    auto caretCell = [&] {
        std::vector<COLORREF> px;
        for (int y = 70; y < 88; y += 4)
            for (int x = 60; x < 66; ++x) px.push_back(GetPixel(dc, x, y));
        return px;
    };
    std::vector<std::vector<COLORREF>> seen;
    DWORD until = GetTickCount() + 3000;
    while (GetTickCount() < until && seen.size() < 2) {
        plat::processEvents();
        std::vector<COLORREF> now = caretCell();
        if (std::find(seen.begin(), seen.end(), now) == seen.end()) seen.push_back(now);
        Sleep(20);
    }
    EXPECT_GE(seen.size(), 2u) << "the caret's cell never changed";
    ReleaseDC(w, dc);
    plat::destroyCaret();
}

namespace {

// The pixels of one byte drawn alone in a font, on white.
std::vector<std::uint32_t> drawnAlone(plat::Font* f, char c) {
    plat::Surface* s = plat::createSurface(40, 30);
    plat::selectFont(s, f);
    plat::setTextColor(s, {0, 0, 0});
    plat::textOut(s, 4, 2, &c, 1);
    std::vector<std::uint32_t> px;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) px.push_back(plat::pixelAt(s, x, y));
    plat::destroySurface(s);
    return px;
}

int inkOf(const std::vector<std::uint32_t>& px) {
    return int(std::count_if(px.begin(), px.end(), [](std::uint32_t p) { return p != 0xFFFFFFu; }));
}

}  // namespace

// The faces in fonts\ beside the program are the sheet's, added for this
// program alone; a character the handwriting lacks ("€") is drawn with ink
// from a second face, not as the empty box of a byte no face has.
TEST(Win32SurfaceTest, TheShippedFacesDrawTheSheetAndASecondFaceItsMissingCharacters) {
    plat::initBackend(0, nullptr);
    EXPECT_EQ(plat::win32::loadShippedFonts(), 5) << "Breip and four Liberation faces in fonts\\";
    plat::Font* f = plat::createFont("Bradley Hand ITC", 20, 400);
    EXPECT_EQ(plat::fontDescription(f).rfind("Breip 17px", 0), 0u) << plat::fontDescription(f);
    std::vector<std::uint32_t> euro = drawnAlone(f, '\x80'), none = drawnAlone(f, '\x81'), a = drawnAlone(f, 'a');
    EXPECT_GT(inkOf(euro), 20);
    EXPECT_GT(inkOf(a), 20);
    EXPECT_NE(euro, none) << "the euro is drawn as the box of a missing character";
    EXPECT_GT(plat::charWidth(nullptr, 0x80), 0);
    plat::deleteFont(f);
}

TEST(Win32SurfaceTest, BlitsAndPensSetThePixelsTheyShould) {
    plat::initBackend(0, nullptr);
    plat::Surface* b = plat::createSurface(10, 10);
    plat::Pen* red = plat::createPen(plat::PenStyle::Solid, 1, {255, 0, 0});
    plat::selectPen(b, red);
    plat::moveTo(b, 0, 0);
    plat::lineTo(b, 5, 0);  // pixels 0..4, not the end point
    // pixelAt gives red in the high byte, so the pen's {255, 0, 0} reads 0xFF0000. The pixel
    // beside the line shows that a new surface is white.
    EXPECT_EQ(plat::pixelAt(b, 4, 0), 0xFF0000u);
    EXPECT_EQ(plat::pixelAt(b, 5, 0), 0xFFFFFFu);

    // A white picture with a blue corner gets the red line's row.
    struct Row {
        plat::Rop rop;
        std::uint32_t onLine, onBlue, elsewhere;
    };
    // The source row is red at x 0 to 4 and white after that; the target is white with blue at x 6
    // to 8. At x 2 red meets white: And keeps red, Or gives white. At x 7 white meets blue: And
    // keeps the blue, while Copy and Or give white. At x 9 both are white, as the blue line leaves
    // out its end point.
    for (const Row& row : {Row{plat::Rop::Copy, 0xFF0000u, 0xFFFFFFu, 0xFFFFFFu},
                           Row{plat::Rop::And, 0xFF0000u, 0x000000u, 0xFFFFFFu},
                           Row{plat::Rop::Or, 0xFFFFFFu, 0xFFFFFFu, 0xFFFFFFu}}) {
        plat::Surface* a = plat::createSurface(10, 10);
        plat::Pen* blue = plat::createPen(plat::PenStyle::Solid, 1, {0, 0, 255});
        plat::selectPen(a, blue);
        plat::moveTo(a, 6, 0);
        plat::lineTo(a, 9, 0);
        plat::blit(a, 0, 0, 10, 1, b, 0, 0, row.rop);
        EXPECT_EQ(plat::pixelAt(a, 2, 0), row.onLine);
        // The blue byte is masked off, so the And row can say 0x000000 for a pixel that stays
        // blue.
        EXPECT_EQ(plat::pixelAt(a, 7, 0) & 0xFFFF00u, row.onBlue & 0xFFFF00u);  // red and green of the blue
        EXPECT_EQ(plat::pixelAt(a, 9, 0), row.elsewhere);
        // The surface goes before the pen it has selected, because GDI does not delete a pen that
        // is still selected into a device context.
        plat::destroySurface(a);
        plat::deletePen(blue);
    }
    plat::Surface* a = plat::createSurface(10, 10);

    plat::Surface* d = plat::createSurface(20, 2);
    plat::Pen* dots = plat::createPen(plat::PenStyle::Dot, 1, {0, 0, 0});
    plat::selectPen(d, dots);
    plat::moveTo(d, 0, 0);
    // Dots fall on x 0, 3 and 6. The next would be x 9, which is the line's end point and so stays
    // white.
    plat::lineTo(d, 9, 0);
    std::string pattern;
    for (int x = 0; x < 10; ++x) pattern += plat::pixelAt(d, x, 0) == 0 ? '#' : '.';
    EXPECT_EQ(pattern, "#..#..#...");  // one set, two left out, the end point never

    EXPECT_TRUE(plat::loadPicture(a, 101)) << "the caret's picture ships with the program";
    EXPECT_FALSE(plat::loadPicture(a, 99999));
    for (plat::Surface* s : {a, b, d}) plat::destroySurface(s);
    plat::deletePen(red);
    plat::deletePen(dots);
}

TEST(Win32SurfaceTest, TextAdvancesMatchTheMeasuredWidthsAndFitsHold) {
    plat::initBackend(0, nullptr);
    plat::Font* f = plat::createFont("Bradley Hand ITC", 20, 400);
    plat::Surface* s = plat::createSurface(400, 30);
    plat::selectFont(s, f);
    plat::setTextColor(s, {0, 0, 0});
    const std::string text = "Pomodoro \x80 25";
    int sum = 0;
    // The cast matters for the euro's byte 0x80: where char is signed it would otherwise be passed
    // as -128 instead of 128.
    for (char c : text) sum += plat::charWidth(s, static_cast<unsigned char>(c));
    EXPECT_EQ(plat::textWidth(f, text), sum);
    plat::textOut(s, 0, 0, text.data(), int(text.size()));
    int inked = 0, beyond = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 400; ++x)
            if (plat::pixelAt(s, x, y) != 0xFFFFFFu) (x < sum + 4 ? inked : beyond)++;
    EXPECT_GT(inked, 50);
    EXPECT_EQ(beyond, 0);

    plat::Font* bold = plat::createFont("Bradley Hand ITC", 20, 700);
    // The room is 85 percent of the width the bold font takes by itself, so a font of 200 pixels
    // would have to fit in 170. The multiplication comes first, since 17 / 20 in integers is 0.
    const int room = plat::textWidth(bold, "--- To Do Today ---") * 17 / 20;
    plat::deleteFont(bold);
    plat::Font* narrow = plat::createFont("Bradley Hand ITC", 20, 700, {{"--- To Do Today ---", room}});
    EXPECT_LE(plat::textWidth(narrow, "--- To Do Today ---"), room) << plat::fontDescription(narrow);
    plat::destroySurface(s);
    plat::deleteFont(f);
    plat::deleteFont(narrow);
}

TEST(Win32WindowTest, TheOutlineIsTheSheetWithFourRoundHoles) {
    Recorder r;
    ASSERT_TRUE(plat::createMainWindow("Klemmora - test", 60, 0, 670, 865));
    const int holes[] = {93, 289, 485, 681};
    plat::setWindowShape(670, 865, 5, holes, 4, 10, 20);
    struct Row {
        int x, y;
        bool inside;
    };
    // The points around the first hole show its extent, x 10 to 29 and y 93 to 112. The middle
    // (20,103) is out, and the neighbours at x 9 and 30 and at y 92 and 113 are in. The box's own
    // corner (10,93) is in as well, because the hole is round.
    for (const Row& row : {Row{335, 432, true}, Row{0, 0, false}, Row{669, 864, false}, Row{668, 863, true},
                           Row{20, 103, false}, Row{20, 92, true}, Row{20, 113, true}, Row{10, 93, true},
                           Row{9, 103, true}, Row{29, 103, false}, Row{30, 103, true}}) {
        EXPECT_EQ(plat::windowShapeContains(row.x, row.y), row.inside) << row.x << "," << row.y;
    }
}

// A stored position the screens no longer show (a screen gone, a smaller
// one) opens the window on the nearest screen's work area, whole; a
// position it already lies whole at is kept.
TEST(Win32WindowTest, StoredPositionsOffTheScreensOpenWholeOnTheNearest) {
    Recorder r;
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi));
    const RECT work = mi.rcWork;
    // The resolution the window is drawn at is settled by its first opening.
    ASSERT_TRUE(plat::createMainWindow("Klemmora - test", 60, 0, 670, 865));
    plat::destroyMainWindow();
    plat::processEvents();
    const int dpi = plat::win32::drawingDpi();
    {
        SCOPED_TRACE("main window");
        screen_places::checkPlaces(
            work, plat::win32::toDevice(670, dpi), plat::win32::toDevice(865, dpi),
            [](int x, int y) {
                plat::createMainWindow("Klemmora - test", x, y, 670, 865);
                return plat::win32::gui().main;
            },
            [] {
                plat::destroyMainWindow();
                plat::processEvents();
            });
    }
    {
        SCOPED_TRACE("timer window");
        screen_places::checkPlaces(
            work, plat::win32::toDevice(56, dpi), plat::win32::toDevice(56, dpi),
            [](int x, int y) {
                plat::TimerWindowSpec spec;
                spec.x = x;
                spec.y = y;
                spec.title = "Timer";
                plat::openTimerWindow(spec);
                return plat::win32::gui().timerWindow;
            },
            [] { plat::closeTimerWindow(nullptr); });
    }
    // Closing tells the place it was moved to, so the program stores one on the screen.
    plat::TimerWindowSpec spec;
    spec.x = work.right + 300;
    spec.y = work.top + 30;
    ASSERT_TRUE(plat::openTimerWindow(spec));
    plat::Point moved{};
    ASSERT_TRUE(plat::closeTimerWindow(&moved));
    EXPECT_EQ(moved.x, work.right - plat::win32::toDevice(56, dpi));
    EXPECT_EQ(moved.y, work.top + 30);
}

TEST(Win32DialogTest, TheSettingsTemplateShowsAndReturnsTheModel) {
    Recorder r;
    ASSERT_TRUE(plat::createMainWindow("Klemmora - test", 60, 0, 670, 865));
    plat::showMainWindow();
    plat::Dialog d;
    d.templateName = "DLG_SETTINGS";
    d.checks[plat::dlg::SettingsAlarm] = true;
    d.checks[plat::dlg::SettingsTicking] = false;
    d.texts[plat::dlg::SettingsPomodoro] = "25";
    d.texts[plat::dlg::SettingsBreak] = "5";
    d.texts[plat::dlg::SettingsFont] = "Arial";
    d.lists[plat::dlg::SettingsFont] = {"Arial", "Bradley Hand ITC"};
    std::vector<int> pressed;
    // Returning true closes the dialog, which happens for OK and Cancel; the result stored in the
    // model is what runDialog then returns.
    d.onCommand = [&](plat::Dialog& m, int id) {
        pressed.push_back(id);
        m.result = id;
        return id == plat::IdOk || id == plat::IdCancel;
    };
    std::vector<std::string> seen;
    bool everyControl = true;
    // This runs inside runDialog's modal loop, so the locals it refers to are still alive. It
    // reads the controls before changing any, and clicks OK last because that ends the dialog.
    whenShown(L"Settings", [&](HWND dlg) {
        // Controls declared with NoId cannot be looked up by number and are passed over.
        for (const plat::dlg::Control& c : plat::dlg::Settings.controls)
            if (c.id != plat::dlg::NoId && !GetDlgItem(dlg, c.id)) everyControl = false;
        seen = {itemText(dlg, plat::dlg::SettingsPomodoro), itemText(dlg, plat::dlg::SettingsFont),
                IsDlgButtonChecked(dlg, plat::dlg::SettingsAlarm) ? "alarm" : "-",
                IsDlgButtonChecked(dlg, plat::dlg::SettingsTicking) ? "ticking" : "-",
                std::to_string(SendDlgItemMessageA(dlg, plat::dlg::SettingsFont, CB_GETCOUNT, 0, 0))};
        SetDlgItemTextA(dlg, plat::dlg::SettingsPomodoro, "30");
        SendDlgItemMessageA(dlg, plat::dlg::SettingsTicking, BM_CLICK, 0, 0);
        SendDlgItemMessageA(dlg, plat::IdOk, BM_CLICK, 0, 0);
    });
    EXPECT_EQ(plat::runDialog(d), plat::IdOk);
    EXPECT_TRUE(everyControl);
    EXPECT_EQ(seen, (std::vector<std::string>{"25", "Arial", "alarm", "-", "2"}));
    // The click on the ticking box must not be reported as a command; OK alone is.
    EXPECT_EQ(pressed, std::vector<int>{plat::IdOk});
    EXPECT_EQ(d.texts[plat::dlg::SettingsPomodoro], "30");
    EXPECT_TRUE(d.checks[plat::dlg::SettingsTicking]);

    // Escape is the table's Cancel.
    pressed.clear();
    // The same model is shown again. The key goes to an edit field, and the dialog's key handling
    // makes it a Cancel.
    whenShown(L"Settings", [](HWND dlg) { pressKey(GetDlgItem(dlg, plat::dlg::SettingsPomodoro), VK_ESCAPE); });
    EXPECT_EQ(plat::runDialog(d), plat::IdCancel);
    EXPECT_EQ(pressed, std::vector<int>{plat::IdCancel});
}

// Keys pressed in turn, each on the control that has the keyboard by
// then, through the dialog's own message loop.
std::vector<WPARAM> keysInTurn;
int focusedAtStart = 0;

void CALLBACK nextKey(HWND, UINT, UINT_PTR id, DWORD) {
    HWND focus = GetFocus();
    if (keysInTurn.empty() || !focus) {
        if (keysInTurn.empty()) KillTimer(nullptr, id);
        return;
    }
    pressKey(focus, keysInTurn.front());
    keysInTurn.erase(keysInTurn.begin());
}

void pressInTurn(const std::wstring& caption, std::vector<WPARAM> keys) {
    whenShown(caption, [keys](HWND) {
        focusedAtStart = GetDlgCtrlID(GetFocus());
        keysInTurn = keys;
        SetTimer(nullptr, 0, 60, nextKey);
    });
}

// Enter presses the button that has the keyboard, the default one while
// the keyboard is elsewhere; Quick Help starts on its OK.
TEST(Win32DialogTest, EnterPressesTheFocusedButton) {
    Recorder r;
    ASSERT_TRUE(plat::createMainWindow("Klemmora - test", 60, 0, 670, 865));
    plat::showMainWindow();
    std::vector<int> pressed;
    auto model = [&](const char* name) {
        plat::Dialog d;
        d.templateName = name;
        d.texts[plat::dlg::SettingsPomodoro] = "25";
        d.onCommand = [&pressed](plat::Dialog& m, int id) {
            pressed.push_back(id);
            m.result = id;
            return true;
        };
        return d;
    };
    struct Row {
        const char* name;
        const wchar_t* caption;
        std::vector<WPARAM> keys;
        int startsOn, pressed;
    };
    using plat::dlg::NoId;
    const Row rows[] = {
        // Settings starts on the alarm box, seven Tabs from Cancel.
        {"DLG_SETTINGS", L"Settings", {VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_RETURN},
         plat::dlg::SettingsAlarm, plat::IdCancel},
        {"DLG_SETTINGS", L"Settings", {VK_TAB, VK_RETURN}, plat::dlg::SettingsAlarm, plat::IdOk},
        {"HELPDLG", L"Help", {VK_RETURN}, plat::IdOk, plat::IdOk},
        {"HELPDLG", L"Help", {VK_TAB, VK_RETURN}, plat::IdOk, plat::dlg::HelpWebsite},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.name << " " << row.keys.size() << " keys");
        pressed.clear();
        focusedAtStart = 0;
        plat::Dialog d = model(row.name);
        pressInTurn(row.caption, row.keys);
        EXPECT_EQ(plat::runDialog(d), row.pressed);
        EXPECT_EQ(focusedAtStart, row.startsOn);
        EXPECT_EQ(pressed, std::vector<int>{row.pressed});
    }
}

// Every label, button and group of the program's dialogs shows its whole
// text in the font the desktop gives the dialog, and the font box its
// longest entry: a control that needs room grows.
TEST(Win32DialogTest, EveryTextFitsItsControlInTheDialogsFont) {
    Recorder r;
    ASSERT_TRUE(plat::createMainWindow("Klemmora - test", 60, 0, 670, 865));
    plat::showMainWindow();
    for (const plat::dlg::Dialog* table : {&plat::dlg::Settings, &plat::dlg::Help, &plat::dlg::Note}) {
        SCOPED_TRACE(table->templateName);
        plat::Dialog d;
        d.templateName = table->templateName;
        d.lists[plat::dlg::SettingsFont] = {"Arial", "Bradley Hand ITC", "Times New Roman", "Trebuchet MS"};
        d.onCommand = [](plat::Dialog& m, int id) {
            m.result = id;
            return true;
        };
        std::vector<std::string> cut;
        static std::vector<std::string>* cutNow;
        static const plat::dlg::Dialog* tableNow;
        cutNow = &cut;
        tableNow = table;
        SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
            HWND dlg = GetActiveWindow();
            wchar_t cls[16] = {};
            GetClassNameW(dlg, cls, 16);
            if (std::wstring(cls) != L"#32770") return;
            KillTimer(nullptr, id);
            HDC dc = GetDC(dlg);
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(dlg, WM_GETFONT, 0, 0)));
            RECT client;
            GetClientRect(dlg, &client);
            HWND child = GetWindow(dlg, GW_CHILD);
            for (const plat::dlg::Control& c : tableNow->controls) {
                HWND control = child;
                child = GetWindow(child, GW_HWNDNEXT);
                std::string text = c.text;
                if (c.kind == plat::dlg::Kind::Combo && c.id == plat::dlg::SettingsFont) text = "Bradley Hand ITC";
                bool oneLine = text.find('\n') == std::string::npos && c.h < 18;
                if (text.empty() || !oneLine || c.kind == plat::dlg::Kind::Edit || c.kind == plat::dlg::Kind::Picture)
                    continue;
                std::wstring w(text.begin(), text.end());
                SIZE need{};
                GetTextExtentPoint32W(dc, w.c_str(), int(w.size()), &need);
                // A combo box's text stands left of its button.
                if (c.kind == plat::dlg::Kind::Combo) need.cx += GetSystemMetrics(SM_CXVSCROLL);
                RECT rc;
                GetWindowRect(control, &rc);
                MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&rc), 2);
                if (rc.right - rc.left < need.cx || rc.right > client.right || rc.left < 0)
                    cutNow->push_back(text + ": " + std::to_string(rc.right - rc.left) + " px for " +
                                      std::to_string(need.cx));
            }
            SelectObject(dc, old);
            ReleaseDC(dlg, dc);
            EndDialog(dlg, plat::IdCancel);
        });
        plat::runDialog(d);
        EXPECT_TRUE(cut.empty()) << testing::PrintToString(cut);
    }
}

// A second start asks the running copy to come forward: while the window
// waits for a dialog, the dialog comes to the front with the keyboard, not
// the window that takes no input.
TEST(Win32DialogTest, ComingForwardBringsTheDialogTheWindowWaitsFor) {
    Recorder r;
    ASSERT_TRUE(plat::createMainWindow("Klemmora - test", 60, 0, 670, 865));
    plat::showMainWindow();
    plat::Dialog d;
    d.templateName = "DLG_SETTINGS";
    d.texts[plat::dlg::SettingsPomodoro] = "25";
    d.texts[plat::dlg::SettingsBreak] = "0";
    d.onCommand = [](plat::Dialog& m, int id) {
        m.result = id;
        return id == plat::IdOk || id == plat::IdCancel;
    };
    HWND front = nullptr, dialog = nullptr, before = nullptr;
    bool keysInDialog = false;
    whenShown(L"Settings", [&](HWND dlg) {
        dialog = dlg;
        // Another program's window is in front when the second start comes.
        HWND other = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 700, 100, 300,
                                     200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        SetForegroundWindow(other);
        for (int i = 0; i < 20; ++i) {
            plat::processEvents();
            Sleep(10);
        }
        before = GetForegroundWindow();
        plat::setForegroundWindow();
        for (int i = 0; i < 20; ++i) {
            plat::processEvents();
            Sleep(10);
        }
        front = GetForegroundWindow();
        HWND focus = GetFocus();
        keysInDialog = focus == dlg || IsChild(dlg, focus);
        DestroyWindow(other);
        SendDlgItemMessageA(dlg, plat::IdCancel, BM_CLICK, 0, 0);
    });
    EXPECT_EQ(plat::runDialog(d), plat::IdCancel);
    EXPECT_NE(before, dialog) << "the other window never came in front";
    EXPECT_EQ(front, dialog);
    EXPECT_TRUE(keysInDialog);
}

// The tray icon's menu, opened as the tray opens it, takes the keyboard:
// Down and Enter choose its first item.
TEST(Win32WindowTest, TheTrayMenuWorksWithTheKeyboard) {
    Recorder r;
    if (!plat::systemTrayAvailable()) GTEST_SKIP() << "no tray on this desktop";
    ASSERT_TRUE(plat::createMainWindow("Klemmora - test", 60, 0, 670, 865));
    plat::showMainWindow();
    ASSERT_TRUE(plat::createTrayIcon({plat::EventKind::User, WM_USER + 1}, "Klemmora"));
    plat::setTrayMenu(
        {{"Start Timer", {plat::EventKind::Command, 1100}, true}, {"Exit", {plat::EventKind::Command, 1111}, true}});
    HWND owner = FindWindowW(L"KlemmoraTrayOwner", nullptr);
    ASSERT_NE(owner, nullptr);
    // The keys come while the menu waits, as a user's would.
    SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        INPUT keys[4] = {};
        WORD vks[2] = {VK_DOWN, VK_RETURN};
        for (int i = 0; i < 4; ++i) {
            keys[i].type = INPUT_KEYBOARD;
            keys[i].ki.wVk = vks[i / 2];
            keys[i].ki.dwFlags = i % 2 ? KEYEVENTF_KEYUP : 0;
        }
        SendInput(4, keys, sizeof(INPUT));
    });
    r.events.clear();
    SendMessageW(owner, WM_APP + 1, 1, WM_RBUTTONUP);
    plat::destroyTrayIcon();
    std::vector<int> commands;
    for (const plat::Event& e : r.events)
        if (e.kind == plat::EventKind::Command) commands.push_back(e.a);
    EXPECT_EQ(commands, std::vector<int>{1100});
}

TEST(Win32DialogTest, MessageBoxesAnswerTheirKeysAsOnWindows) {
    Recorder r;
    struct Row {
        int flags;
        std::vector<WPARAM> keys;  // pressed in turn, the last one answers
        int answer;
    };
    const Row rows[] = {
        {plat::MbOk | plat::MbIconInformation, {VK_RETURN}, plat::IdOk},
        {plat::MbOk, {VK_ESCAPE}, plat::IdOk},
        {plat::MbYesNoCancel | plat::MbIconQuestion, {VK_ESCAPE}, plat::IdCancel},
        {plat::MbYesNoCancel, {VK_RETURN}, plat::IdYes},
        {plat::MbYesNo | plat::MbIconWarning, {VK_RETURN}, plat::IdYes},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flags);
        whenShown(L"Klemmora box", [keys = row.keys](HWND box) {
            HWND focus = GetFocus();
            for (WPARAM k : keys) pressKey(focus && IsChild(box, focus) ? focus : box, k);
        });
        EXPECT_EQ(plat::messageBox({"Save the sheet?", "Klemmora box", row.flags, false}), row.answer);
    }

    // Escape, and the close of the system menu, on a Yes/No box do nothing:
    // the same box stays up (it is not taken down and shown again) until
    // Yes or No is chosen.
    static HWND first = nullptr;
    static bool stayed = false;
    first = nullptr;
    stayed = false;
    whenShown(L"Klemmora box", [](HWND box) {
        first = box;
        HWND focus = GetFocus();
        pressKey(focus && IsChild(box, focus) ? focus : box, VK_ESCAPE);
        PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            HWND now = FindWindowW(L"#32770", L"Klemmora box");
            stayed = now == first && IsWindowVisible(first);
            // Whichever box is up gets the answer, so a failure ends too.
            HWND focus = GetFocus();
            if (now) pressKey(focus && IsChild(now, focus) ? focus : now, VK_RETURN);
        });
    });
    EXPECT_EQ(plat::messageBox({"Pomodoro done?", "Klemmora box", plat::MbYesNo | plat::MbIconQuestion, false}),
              plat::IdYes);
    EXPECT_TRUE(stayed);
}
