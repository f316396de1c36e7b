// SPDX-License-Identifier: GPL-3.0-or-later
// The sheet on a denser screen: the window, its text, its outline, the
// caret and the mouse at the system's resolution (the suite runs once at
// 96 dpi and again with the desktop set to 144 and 192). The program's
// pixels stay what they are; only the screen's pixels get more.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/core/dispatch.h"
#include "app/view/render.h"
#include "platform/dialogs.h"
#include "platform/modal.h"
#include "platform/store.h"
#include "platform/surface.h"
#include "platform/testing.h"
#include "platform/win32/gui_win32.h"
#include "platform/window.h"
#include "tests/harness.h"
#include "tests/win32/screen_places.h"

namespace {

int dpi() { return plat::win32::drawingDpi(); }
int dev(int v) { return plat::win32::toDevice(v, dpi()); }

// The device pixels of a surface's block given in the program's pixels.
struct Block {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

Block blockOf(const plat::Surface* s, int left, int top, int width, int height) {
    Block b;
    const std::uint32_t* bits = plat::win32::surfaceBits(s);
    const int stride = plat::win32::surfaceWidth(s);
    const int x0 = dev(left), y0 = dev(top);
    b.width = dev(left + width) - x0;
    b.height = dev(top + height) - y0;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            b.pixels.push_back(bits[std::size_t(y0 + y) * std::size_t(stride) + std::size_t(x0 + x)] & 0xFFFFFFu);
    return b;
}

// Of the neighbouring rows (or columns) with ink, the share that merely
// repeats the one before: half of them in a picture enlarged to 2x.
double repeatedShare(const Block& b, bool columns) {
    const int lines = columns ? b.width : b.height, along = columns ? b.height : b.width;
    auto value = [&](int line, int i) { return columns ? b.at(line, i) : b.at(i, line); };
    int inked = 0, repeated = 0;
    for (int line = 1; line < lines; ++line) {
        bool ink = false, same = true;
        for (int i = 0; i < along; ++i) {
            ink = ink || value(line, i) != 0xFFFFFFu;
            same = same && value(line, i) == value(line - 1, i);
        }
        if (!ink) continue;
        ++inked;
        repeated += same;
    }
    return inked ? double(repeated) / inked : 1.0;
}

class DpiTest : public KlemmoraTest {
protected:
    void SetUp() override {
        KlemmoraTest::SetUp();
        startProgram();
    }
};

}  // namespace

// The run with the desktop set denser says so, so that it cannot pass at
// 96 dpi by a setting that did not take.
TEST_F(DpiTest, TheDesktopsResolutionIsTheOneThisRunAsksFor) {
    const char* expected = std::getenv("KLEMMORA_EXPECT_DPI");
    if (!expected) GTEST_SKIP() << "drawn at " << dpi() << " dpi";
    EXPECT_EQ(plat::win32::systemDpi(), std::atoi(expected));
    EXPECT_EQ(dpi(), std::atoi(expected));
}

TEST_F(DpiTest, TheWindowHasTheSheetsSizeAtTheScreensResolution) {
    ASSERT_TRUE(plat::mainWindowExists());
    HWND w = plat::win32::gui().main;
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, dev(670));
    EXPECT_EQ(r.bottom - r.top, dev(865));
    if (dpi() == 192) {
        EXPECT_EQ(r.right - r.left, 1340);
        EXPECT_EQ(r.bottom - r.top, 1730);
    }
    // The program keeps its own pixels.
    EXPECT_EQ(plat::clientSize().x, 670);
    EXPECT_EQ(plat::clientSize().y, 865);
    // The page behind the window has every device pixel of it.
    const plat::Surface* page = surf(a(), PageTodo, FocusedPage);
    EXPECT_EQ(plat::win32::surfaceWidth(page), dev(670));
}

TEST_F(DpiTest, TypedTextIsDrawnAtTheScreensResolution) {
    type("Handwriting, marks & 42 minutes");
    const plat::Surface* page = surf(a(), PageTodo, FocusedPage);
    // The first line's text, below the headings.
    const Block text = blockOf(page, std::max(0, a().view.caretX - 200), a().view.caretY, 200, 20);
    ASSERT_GT(text.width, 0);
    // Strokes drawn at the device's size: hardly a column or row is the one
    // before it again (an enlarged 1x picture repeats half at 2x, a third at 1.5x).
    EXPECT_LT(repeatedShare(text, true), 0.2) << "at " << dpi() << " dpi";
    EXPECT_LT(repeatedShare(text, false), 0.2) << "at " << dpi() << " dpi";
}

TEST_F(DpiTest, ClicksCaretAndOutlineSpeakTheProgramsPixels) {
    HWND w = plat::win32::gui().main;
    // A click on the device pixels of program pixel (300, 400) lands there.
    std::vector<plat::Event> seen;
    App& app = a();
    plat::setDispatcher([&](const plat::Event& e) {
        if (e.kind == plat::EventKind::LButtonUp) seen.push_back(e);
        return std::string();
    });
    SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(dev(300) + dev(1) - 1, dev(400) + dev(1) - 1));
    plat::setDispatcher([&app](const plat::Event& e) { return dispatch(app, e); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].x, 300);
    EXPECT_EQ(seen[0].y, 400);

    plat::createCaret(2, 20);
    plat::setCaretPos(100, 200);
    POINT at{};
    GetCaretPos(&at);
    EXPECT_EQ(at.x, dev(100));
    EXPECT_EQ(at.y, dev(200));
    EXPECT_EQ(plat::caretPos().x, 100);
    EXPECT_EQ(plat::caretPos().y, 200);

    // The outline: the holes and corners where they are in the program's
    // pixels, and the window's own region as large as the window.
    const int holes[] = {93, 289, 485, 681};
    plat::setWindowShape(670, 865, 5, holes, 4, 10, 20);
    EXPECT_TRUE(plat::windowShapeContains(335, 432));
    EXPECT_FALSE(plat::windowShapeContains(20, 103));
    EXPECT_TRUE(plat::windowShapeContains(30, 103));
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(w, rgn), ERROR);
    RECT box{};
    GetRgnBox(rgn, &box);
    EXPECT_EQ(box.right - box.left, dev(670));
    EXPECT_EQ(box.bottom - box.top, dev(865));
    EXPECT_FALSE(PtInRegion(rgn, 0, 0));               // the corner
    EXPECT_FALSE(PtInRegion(rgn, dev(20), dev(103)));  // a hole's middle
    EXPECT_TRUE(PtInRegion(rgn, dev(40), dev(103)));
    DeleteObject(rgn);
}

TEST_F(DpiTest, PicturesComeFromTheCopyDrawnForTheResolution) {
    plat::Surface* s = plat::createSurface(140, 56);
    ASSERT_TRUE(plat::loadPicture(s, 106));
    EXPECT_EQ(plat::win32::surfaceWidth(s), dev(140));
    EXPECT_EQ(plat::win32::surfaceHeight(s), dev(56));
    // The marks' picture has a copy drawn at 2x: at 192 dpi the surface
    // has its pixels, not the 1x picture's enlarged.
    if (dpi() == 192) {
        HBITMAP copy = plat::win32::loadPictureCopy(106, 2);
        ASSERT_NE(copy, nullptr);
        BITMAP info{};
        GetObject(copy, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, 280);
        const Block b = blockOf(s, 0, 0, 140, 56);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, copy);
        int differing = 0;
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x) {
                COLORREF c = GetPixel(dc, x, y);
                std::uint32_t rgb =
                    (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
                differing += rgb != b.at(x, y);
            }
        SelectObject(dc, old);
        DeleteDC(dc);
        EXPECT_EQ(differing, 0);
    }
    plat::destroySurface(s);
}

// The program's manifest tells Windows it scales its own drawing, per
// monitor (the system would otherwise enlarge its 96 dpi pictures).
TEST(Win32DpiManifestTest, TheProgramAsksForPerMonitorScaling) {
    HMODULE exe = LoadLibraryExW(L"klemmora.exe", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!exe) GTEST_SKIP() << "klemmora.exe is not built beside the suite";
    HRSRC res = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(res, nullptr) << "no manifest";
    const char* text = static_cast<const char*>(LockResource(LoadResource(exe, res)));
    const std::string manifest(text, SizeofResource(exe, res));
    EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos);
    FreeLibrary(exe);
}

// The window moved to a screen of another density: it takes the suggested
// place and size, and the program draws its page again at the new one.
TEST_F(DpiTest, AMoveToADenserScreenRedrawsThePageAtItsResolution) {
    type("Handwriting, marks & 42 minutes");
    HWND w = plat::win32::gui().main;
    const int before = dpi(), after = before == 192 ? 144 : 192;
    RECT was;
    GetWindowRect(w, &was);
    RECT suggested{was.left + 10, was.top + 20, was.left + 10 + plat::win32::toDevice(670, after),
                   was.top + 20 + plat::win32::toDevice(865, after)};
    SendMessageW(w, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(after, after), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(dpi(), after);
    RECT now;
    GetWindowRect(w, &now);
    EXPECT_EQ(now.left, suggested.left);
    EXPECT_EQ(now.right - now.left, plat::win32::toDevice(670, after));
    EXPECT_EQ(now.bottom - now.top, plat::win32::toDevice(865, after));
    EXPECT_EQ(plat::clientSize().x, 670);
    // The typed line is still there, drawn anew at the new resolution.
    EXPECT_EQ(line(0).substr(0, 11), "Handwriting");
    const plat::Surface* page = surf(a(), PageTodo, FocusedPage);
    EXPECT_EQ(plat::win32::surfaceWidth(page), plat::win32::toDevice(670, after));
    const Block text = blockOf(page, std::max(0, a().view.caretX - 200), a().view.caretY, 200, 20);
    EXPECT_LT(repeatedShare(text, true), 0.2);
    EXPECT_LT(repeatedShare(text, false), 0.2);
    POINT caret{};
    GetCaretPos(&caret);
    EXPECT_EQ(caret.x, plat::win32::toDevice(a().view.caretX, after));
    // And back, so that the rest of the run has the desktop's resolution.
    RECT back{was.left, was.top, was.right, was.bottom};
    SendMessageW(w, 0x02E0, MAKEWPARAM(before, before), reinterpret_cast<LPARAM>(&back));
    EXPECT_EQ(dpi(), before);
    EXPECT_EQ(plat::win32::surfaceWidth(surf(a(), PageTodo, FocusedPage)), plat::win32::toDevice(670, before));
}

// The About box's template grows with the desktop; its picture is the one
// drawn for that resolution, not the 1x picture small in a large box.
TEST_F(DpiTest, TheAboutPictureIsTheOneForTheDialogsResolution) {
    static HWND about = nullptr;
    static LONG pictureWidth = 0;
    about = nullptr;
    pictureWidth = 0;
    SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND w, LPARAM) -> BOOL {
                wchar_t cls[16] = {};
                GetClassNameW(w, cls, 16);
                if (std::wstring(cls) == L"#32770" && IsWindowVisible(w)) about = w;
                return about == nullptr;
            },
            0);
        if (!about) return;
        KillTimer(nullptr, id);
        for (HWND c = GetWindow(about, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            auto bmp = reinterpret_cast<HBITMAP>(SendMessageW(c, STM_GETIMAGE, IMAGE_BITMAP, 0));
            BITMAP info{};
            if (bmp && GetObject(bmp, sizeof info, &info)) pictureWidth = info.bmWidth;
        }
        SendMessageW(about, WM_COMMAND, MAKEWPARAM(plat::IdOk, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(about, plat::IdOk)));
    });
    plat::Dialog d;
    d.templateName = plat::dlg::About.templateName;
    d.onCommand = [](plat::Dialog& m, int id) {
        m.result = id;
        return true;
    };
    // The real dialog, not the scripted user's answer.
    plat::setScriptedUser(nullptr);
    EXPECT_EQ(plat::runDialog(d), plat::IdOk);
    plat::setScriptedUser(&user);
    ASSERT_NE(about, nullptr);
    BITMAP plain{};
    GetObject(plat::win32::loadPictureBitmap(117), sizeof plain, &plain);
    EXPECT_EQ(pictureWidth, dev(plain.bmWidth));
}

// The zoom of the settings ("zoom", per cent) draws the sheet at that share,
// as far as the screen's work area shows all of it; the program's pixels
// stay the same.
TEST_F(DpiTest, TheZoomOfTheSettingsIsHonouredAsFarAsTheScreenShowsTheSheet) {
    const int screen = plat::win32::systemDpi();
    struct Case {
        std::uint32_t percent;
        int expectedDpi;  // 0: fitted to the work area
    };
    for (const Case& c : {Case{50, screen / 2}, Case{400, 0}}) {
        SCOPED_TRACE(c.percent);
        ASSERT_TRUE(plat::storeWriteNumber("settings/zoom", c.percent));
        restartProgram();
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        RECT r;
        GetWindowRect(plat::win32::gui().main, &r);
        if (c.expectedDpi) EXPECT_EQ(dpi(), c.expectedDpi);
        else EXPECT_LT(dpi(), 4 * screen);
        EXPECT_EQ(r.right - r.left, dev(670));
        EXPECT_EQ(r.bottom - r.top, dev(865));
        EXPECT_LE(r.bottom - r.top, work.bottom - work.top);
        EXPECT_LE(r.right - r.left, work.right - work.left);
        EXPECT_EQ(plat::clientSize().y, 865);
    }
    ASSERT_TRUE(plat::storeWriteNumber("settings/zoom", 100));
    restartProgram();
    EXPECT_EQ(dpi(), screen);
}

// Positions off the screens at this resolution: the window's size in device
// pixels is what must fit the work area, and what is kept whole on it.
TEST_F(DpiTest, PositionsOffTheScreensComeWholeOntoTheNearestAtThisResolution) {
    HWND main = plat::win32::gui().main;
    const RECT work = screen_places::workAreaOf(main);
    const std::string title = plat::win32::gui().title;
    {
        SCOPED_TRACE("main window");
        screen_places::checkPlaces(
            work, dev(670), dev(865),
            [&](int x, int y) {
                plat::createMainWindow(title, x, y, 670, 865);
                return plat::win32::gui().main;
            },
            [] {});
    }
    EXPECT_EQ(plat::win32::gui().main, main);
    EXPECT_EQ(plat::clientSize().x, 670);
    {
        SCOPED_TRACE("timer window");
        screen_places::checkPlaces(
            work, dev(56), dev(56),
            [](int x, int y) {
                plat::TimerWindowSpec spec;
                spec.x = x;
                spec.y = y;
                plat::openTimerWindow(spec);
                return plat::win32::gui().timerWindow;
            },
            [] { plat::closeTimerWindow(nullptr); });
    }
    // Back where the program put it.
    plat::createMainWindow(title, 60, 0, 670, 865);
}
