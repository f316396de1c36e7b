// SPDX-License-Identifier: GPL-3.0-or-later
// Page switching, the pictures of the pages and the window's outline.
#include <cstring>

#include "app/core/dispatch.h"
#include "app/editing/editor.h"
#include "app/view/render.h"
#include "app/view/sheet_page.h"
#include "platform/store.h"
#include "platform/surface.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "tests/harness.h"

namespace {

// Judges the pages by their pixels: a test sends clicks, keys or events through the harness, then
// compares a page's picture with the skin it was painted on, so that whatever differs is ink.
class PagesTest : public KlemmoraTest {
protected:
    // The base set-up has to run first. The program is not started here, so a test can write its
    // settings before the first start.
    void SetUp() override {
        KlemmoraTest::SetUp();
        makeWorkFolders();
    }
    // Pixels where a picture differs from its clean skin.
    std::vector<std::pair<int, int>> drawn(int page, SurfaceRole picture, SurfaceRole skin, plat::Rect r) {
        // Right and bottom edges are left out. The scan runs row by row, so two results for the
        // same rectangle can be compared with ==. An empty result means nothing visible lies on
        // the skin there; ink of exactly the skin's colour would not be noticed.
        std::vector<std::pair<int, int>> out;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (plat::pixelAt(surf(a(), page, picture), x, y) != plat::pixelAt(surf(a(), page, skin), x, y))
                    out.emplace_back(x, y);
        return out;
    }
    void nextPageButton() { lclick(594, 14); }
    void previousPageButton() { lclick(574, 14); }
};

}  // namespace

TEST_F(PagesTest, NextPageThreeTimesComesBackToTheSameCaret) {
    startProgram();
    for (int i = 0; i < 5; ++i) chr('\r');
    type("abc");
    // Read from the running program instead of written as a number, since it depends on how wide
    // the letters are drawn.
    int x = a().view.caretX;
    nextPageButton();
    EXPECT_EQ(a().view.currentPage, PageInventory);
    // The inventory has a current line of its own, so it starts at 0 and not at the 5 left behind
    // on the to-do page.
    EXPECT_EQ(a().view.currentLine, 0);
    nextPageButton();
    EXPECT_EQ(a().view.currentPage, PageStats);
    EXPECT_FALSE(a().view.editingEnabled);
    nextPageButton();
    EXPECT_EQ(a().view.currentPage, PageTodo);
    EXPECT_EQ(a().view.currentLine, 5);
    EXPECT_EQ(a().view.caretX, x);
    EXPECT_TRUE(plat::caretVisible());
}

TEST_F(PagesTest, PreviousPageCyclesBackwardsAndIsBlockedWhileTheVersionCheckRuns) {
    startProgram();
    previousPageButton();
    EXPECT_EQ(a().view.currentPage, PageStats);
    previousPageButton();
    EXPECT_EQ(a().view.currentPage, PageInventory);
    // With the flag set both buttons must leave the inventory showing. Once it is cleared the same
    // next click goes through, which shows that the flag alone held the page.
    a().update.versionCheckRunning = true;
    previousPageButton();
    nextPageButton();
    EXPECT_EQ(a().view.currentPage, PageInventory);
    a().update.versionCheckRunning = false;
    nextPageButton();
    EXPECT_EQ(a().view.currentPage, PageStats);
}

TEST_F(PagesTest, BothPicturesOfAPageReceiveTheSameDrawing) {
    startProgram();
    // \xe9 is a single byte above 127, so a character outside ASCII is compared as well.
    type("Pomodoro 123 \xe9");
    plat::Rect row{TextLeft, rowY(0), 445, rowY(1)};
    auto bright = drawn(PageTodo, FocusedPage, FocusedSkin, row);
    auto dim = drawn(PageTodo, DimmedPage, DimmedSkin, row);
    // Without this check two empty lists would count as equal and the test would pass with nothing
    // drawn.
    EXPECT_FALSE(bright.empty());
    EXPECT_EQ(bright, dim);
}

TEST_F(PagesTest, LosingTheFocusDimsTheWindowAndTakesThePencilAway) {
    startProgram();
    plat::Rect marker{30, 55, 58, 83};
    EXPECT_FALSE(drawn(PageTodo, FocusedPage, FocusedSkin, marker).empty()) << "pencil on line 0";
    dispatch(a(), {plat::EventKind::KillFocus});
    EXPECT_FALSE(a().hasFocus);
    EXPECT_TRUE(drawn(PageTodo, FocusedPage, FocusedSkin, marker).empty());
    EXPECT_TRUE(drawn(PageTodo, DimmedPage, DimmedSkin, marker).empty());
    // The dim look is darker than the bright one.
    auto lum = [](std::uint32_t p) { return ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255); };
    // Adds up the three colour channels, 0 to 765, at one point of both clean skins, so text or
    // marks cannot sway the result.
    EXPECT_LT(lum(plat::pixelAt(surf(a(), 0, DimmedSkin), 300, 300)), lum(plat::pixelAt(surf(a(), 0, FocusedSkin), 300, 300)));
    dispatch(a(), {plat::EventKind::SetFocus});
    EXPECT_FALSE(drawn(PageTodo, FocusedPage, FocusedSkin, marker).empty());
}

TEST_F(PagesTest, TheOutlineHasFourHolesAndRoundedCorners) {
    startProgram();
    // The holes lie 196 rows apart. For y = 93 the first probe is row 103 inside the hole, then
    // rows 88 and 118 in the paper above and below it.
    for (int y : {93, 289, 485, 681}) {
        EXPECT_FALSE(plat::windowShapeContains(20, y + 10)) << "hole at " << y;
        EXPECT_TRUE(plat::windowShapeContains(20, y - 5));
        EXPECT_TRUE(plat::windowShapeContains(20, y + 25));
    }
    EXPECT_TRUE(plat::windowShapeContains(335, 432));
    EXPECT_FALSE(plat::windowShapeContains(0, 0));
    EXPECT_TRUE(plat::windowShapeContains(3, 3));
    // Each hole is a circle through 20 rows and 20 columns: rows y..y+19,
    // columns 10..29, the rows and columns next to it are paper.
    for (int y : {93, 289, 485, 681}) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(plat::windowShapeContains(20, y - 1));
        EXPECT_FALSE(plat::windowShapeContains(20, y));
        EXPECT_FALSE(plat::windowShapeContains(19, y));
        EXPECT_FALSE(plat::windowShapeContains(20, y + 19));
        EXPECT_TRUE(plat::windowShapeContains(20, y + 20));
        EXPECT_TRUE(plat::windowShapeContains(9, y + 10));
        EXPECT_FALSE(plat::windowShapeContains(10, y + 10));
        EXPECT_FALSE(plat::windowShapeContains(29, y + 10));
        EXPECT_TRUE(plat::windowShapeContains(30, y + 10));
        // A round hole: its top row is short, its corners are paper.
        EXPECT_TRUE(plat::windowShapeContains(10, y));
        EXPECT_TRUE(plat::windowShapeContains(29, y + 19));
        // Counts down the middle of the hole with three rows of paper at each end: for y = 93 that
        // is rows 90 to 115, of which 93 to 112 must be open. A gap inside or a row too many
        // changes the sum.
        int holeRows = 0;
        for (int row = y - 3; row < y + 23; ++row) holeRows += !plat::windowShapeContains(20, row);
        EXPECT_EQ(holeRows, 20);
    }
    // The corners are rounded only a little: the ends of the bottom and right edges are cut.
    EXPECT_FALSE(plat::windowShapeContains(669, 864));
    EXPECT_TRUE(plat::windowShapeContains(668, 863));
    // The window is 670 by 865, so column 670 and row 865 are the first ones outside.
    EXPECT_FALSE(plat::windowShapeContains(670, 400));
    EXPECT_FALSE(plat::windowShapeContains(300, 865));
}

TEST_F(PagesTest, SkinSettingChoosesThePictureOfTheTodoSheet) {
    plat::Surface* white = plat::createSurface(670, 900);
    plat::Surface* classic = plat::createSurface(670, 900);
    ASSERT_TRUE(plat::loadPicture(white, 123));
    ASSERT_TRUE(plat::loadPicture(classic, 107));
    // The match is exact and case counts: "white" gives picture 123, while "White", "WHITE" and an
    // unknown name fall back to 107.
    for (auto [skin, expectWhite] : {std::pair{"white", true}, {"classic", false}, {"White", false}, {"WHITE", false},
                                     {"blue", false}}) {
        SCOPED_TRACE(skin);
        // The value goes into the store and into the running settings; with the store alone, the
        // exit during the restart would write the old skin over it.
        plat::storeWriteString("settings/skin", skin);
        a().settings.skin = skin;  // what the running program stores at exit
        restartProgram();
        plat::Surface* expected = expectWhite ? white : classic;
        EXPECT_EQ(plat::pixelAt(surf(a(), 0, FocusedSkin), 300, 600), plat::pixelAt(expected, 300, 600));
        EXPECT_EQ(plat::pixelAt(surf(a(), 0, FocusedSkin), 500, 150), plat::pixelAt(expected, 500, 150));
    }
    plat::destroySurface(white);
    plat::destroySurface(classic);
}

// The buttons are on both pictures of every page, and come back wherever an
// erase from the clean skin (which has none) runs over them.
TEST_F(PagesTest, ButtonFacesArePartOfEveryPageAndSurviveErasing) {
    startProgram();
    plat::Surface* help = plat::createSurface(20, 40);
    plat::Surface* start = plat::createSurface(20, 40);
    ASSERT_TRUE(plat::loadPicture(help, 126));
    ASSERT_TRUE(plat::loadPicture(start, 129));
    // The loop below reads the surfaces of all three pages without showing them, so this page has
    // to be made beforehand.
    preparePage(a(), PageStats);  // made when first shown
    // The help button's corner is at 604,4 and the start button's at 44,28. Subtracting the corner
    // gives the point in the loaded picture: 614,14 on the page is 10,10 in the help face.
    auto facesShown = [&](int page, const char* when) {
        for (SurfaceRole r : {FocusedPage, DimmedPage}) {
            plat::Surface* s = surf(a(), page, r);
            for (auto [x, y] : {std::pair{606, 6}, {614, 14}, {622, 22}})
                EXPECT_EQ(plat::pixelAt(s, x, y), plat::pixelAt(help, x - 604, y - 4)) << when << " " << page << "/" << r;
            // The timer's corner display runs over part of the start button.
            for (auto [x, y] : {std::pair{45, 29}, {59, 47}, {63, 40}})
                EXPECT_EQ(plat::pixelAt(s, x, y), plat::pixelAt(start, x - 44, y - 28)) << when << " " << page << "/" << r;
        }
    };
    for (int page = 0; page < 3; ++page) {
        facesShown(page, "made");
        // Proves that the skin lacks the button. Otherwise an erase would copy the face back by
        // itself and the checks after it would show nothing.
        EXPECT_NE(plat::pixelAt(surf(a(), page, FocusedSkin), 614, 14), plat::pixelAt(help, 10, 10));
        // The last two numbers are width and height. This erase reaches column 59 and so cuts
        // through the start button, which spans 44 to 63; the next one takes columns 610 onwards
        // and rows 0 to 9, a corner of the help button.
        restoreRectOn(a(), page, 4, 4, 56, 56);
        restoreRectOn(a(), page, 610, 0, 60, 10);
        facesShown(page, "erased");
        restoreRectOn(a(), page, 0, 0, 670, 865);
        facesShown(page, "page erased");
    }
    plat::destroySurface(help);
    plat::destroySurface(start);
}

TEST_F(PagesTest, HeadingsAndTheUnplannedRowAreDrawn) {
    startProgram();
    EXPECT_FALSE(drawn(PageTodo, FocusedPage, FocusedSkin, {60, 4, 300, 30}).empty());
    EXPECT_FALSE(drawn(PageTodo, FocusedPage, FocusedSkin, {60, 432, 400, 460}).empty());
    EXPECT_FALSE(drawn(PageInventory, FocusedPage, FocusedSkin, {60, 4, 300, 30}).empty());
}

TEST_F(PagesTest, ASixtyByteLineIsDrawnInFullFromTheStoredSheet) {
    startProgram();
    std::memset(a().todo.lines.lineText[2], 'i', LineBytes);
    std::memset(a().todo.lines.lineText[3], 'j', LineBytes);  // no terminator between the slots
    for (int i = 0; i < LineCount; ++i) a().todo.lines.lineLength[i] = a().todo.lines.caretColumn[i] = 0;
    drawSheetLines(a(), true);
    EXPECT_EQ(a().todo.lines.lineLength[2], 60);
    EXPECT_EQ(a().todo.lines.lineLength[3], 60);
    EXPECT_EQ(a().todo.lines.caretColumn[0], 0);
}

TEST_F(PagesTest, SizeRuleKeepsTheWindowAtMost670By865) {
    startProgram();
    plat::showMainWindow();
    plat::resizeClient(500, 400);
    plat::processEvents();
    EXPECT_EQ(plat::clientSize().x, 500) << "a smaller size stays";
    // The handler goes by the size in the event: the window is 500 wide at this point, and the 900
    // announced here must bring it to 670.
    dispatch(a(), {plat::EventKind::Size, plat::SizeRestored, 0, 900, 400});
    EXPECT_EQ(plat::clientSize().x, 670);
    dispatch(a(), {plat::EventKind::Size, plat::SizeMaximized, 0, 1280, 1000});
    EXPECT_EQ(plat::clientSize().x, 670);
    EXPECT_EQ(plat::clientSize().y, 865);
}
