// SPDX-License-Identifier: GPL-3.0-or-later
// The sheet on screens smaller or denser than it was drawn for, on Qt's
// offscreen platform given two screens side by side: a 1366 x 768 laptop
// screen at ratio 1 and, right of it, a 1600 x 1200 one at ratio 2. The
// sheet is zoomed to fit the first, drawn again at ratio 2 when the window
// goes to the second, and windows are kept on the screens.
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/core/dispatch.h"
#include "app/core/startup.h"
#include "app/countdown/timer.h"
#include "app/marks/scores.h"
#include "app/view/render.h"
#include "platform/qt/qt_state.h"
#include "platform/qt/widgets_qt.h"
#include "platform/store.h"
#include "platform/surface.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "tests/harness.h"

namespace {

int lum(QRgb c) { return (qRed(c) * 30 + qGreen(c) * 59 + qBlue(c) * 11) / 100; }

constexpr QRect Laptop(0, 0, 1366, 768);
constexpr QRect Dense(1366, 0, 1600, 1200);

class ScreensTest : public KlemmoraTest {
protected:
    void SetUp() override {
        KlemmoraTest::SetUp();
        makeWorkFolders();
    }
    void start() {
        startProgram();
        plat::showMainWindow();
        QApplication::setActiveWindow(mainWidget());
    }
    MainWidget* mainWidget() { return plat::qt::backend().main.data(); }
    double zoom() const { return plat::qt::backend().zoom; }
    const QImage& page() { return plat::qt::surfaceImage(surf(a(), PageTodo, FocusedPage)); }
    // The sheet's pixel under the middle of a window pixel.
    int sheetAt(int windowPixel) const { return int(std::floor((windowPixel + 0.5) / zoom())); }
};

}  // namespace

TEST_F(ScreensTest, OnALaptopScreenTheWholePageIsShownZoomedToFit) {
    start();
    MainWidget* w = mainWidget();
    EXPECT_LT(zoom(), 768.0 / 865 + 1e-9);
    EXPECT_GT(zoom(), 768.0 / 865 - 0.01);
    EXPECT_TRUE(Laptop.contains(w->geometry())) << w->geometry().x() << "," << w->geometry().y() << " "
                                                 << w->width() << "x" << w->height();
    // The program still sees its own 670 x 865 sheet.
    EXPECT_EQ(plat::clientSize().x, 670);
    EXPECT_EQ(plat::clientSize().y, 865);
    // Every row, the last one's bottom included, is on the screen.
    const plat::Point lastRow = plat::clientToScreen({60, 60 + 31 * 25 - 1});
    EXPECT_TRUE(Laptop.contains(QPoint(lastRow.x, lastRow.y))) << lastRow.y;
    // Drawn at the zoom, not squeezed from a full-size picture.
    EXPECT_EQ(page().size(), QSize(plat::qt::toDevice(670, zoom()), plat::qt::toDevice(900, zoom())));
}

TEST_F(ScreensTest, ClicksButtonsAndHolesFollowTheZoom) {
    start();
    type("illicit Wm.,;iW");
    const int right = 60 + plat::textWidth(a().gfx.sheetFont, "illicit Wm.,;iW") + 4;
    // Each window pixel across the line: the click lands on the character
    // whose zoomed place is under it.
    const int y = int(75 * zoom());
    for (int x = int(58 * zoom()); x < int(right * zoom()); ++x) {
        lclick(sheetAt(x), sheetAt(y));
        const int column = a().todo.lines.caretColumn[0];
        key(plat::VkEnd);
        QTest::mouseClick(mainWidget(), Qt::LeftButton, {}, QPoint(x, y));
        ASSERT_EQ(a().todo.lines.caretColumn[0], column) << "window x " << x;
    }
    // A row further down, through the window.
    QTest::mouseClick(mainWidget(), Qt::LeftButton, {}, QPoint(int(200 * zoom()), int((60 + 31 * 24 + 10) * zoom())));
    EXPECT_EQ(a().view.currentLine, 24);
    // The "next page" button, pressed and released through the window.
    const QPoint next(int(586 * zoom()), int(12 * zoom()));
    QTest::mouseClick(mainWidget(), Qt::LeftButton, {}, next);
    EXPECT_EQ(a().view.currentPage, PageInventory);
    // The holes are cut at their zoomed places.
    const QRegion mask = mainWidget()->mask();
    for (int top : {93, 289, 485, 681}) {
        EXPECT_FALSE(plat::windowShapeContains(20, top + 10)) << top;
        EXPECT_TRUE(plat::windowShapeContains(35, top + 10)) << top;
        EXPECT_FALSE(mask.contains(QPoint(int(20 * zoom()), int((top + 10) * zoom())))) << top;
        EXPECT_TRUE(mask.contains(QPoint(int(35 * zoom()), int((top + 10) * zoom())))) << top;
    }
    EXPECT_EQ(mask.boundingRect(), QRect(QPoint(0, 0), mainWidget()->size()));
}

// The zoom of the settings file is honoured as far as the screen shows the
// whole sheet.
TEST_F(ScreensTest, TheZoomSettingIsHonouredUpToWhatTheScreenShows) {
    struct Case {
        std::uint32_t percent;
        double zoom;
    };
    const double fit = std::floor(768.0 / 865 * 1000) / 1000;
    for (const Case& c : {Case{50, 0.5}, Case{75, 0.75}, Case{150, fit}, Case{5, fit}}) {
        ASSERT_TRUE(plat::storeWriteNumber("settings/zoom", c.percent));
        start();
        EXPECT_DOUBLE_EQ(zoom(), c.zoom) << c.percent;
        EXPECT_EQ(mainWidget()->height(), plat::qt::toDevice(865, c.zoom)) << c.percent;
        shutdownSequence(a());
        world::endProgram(app);
        app = std::make_unique<App>();
    }
}

// The window goes to the dense screen: everything is drawn again at ratio
// 2 (there the whole sheet fits, so without zoom), and the text, the marks
// and the caret stay.
TEST_F(ScreensTest, MovedToADenserScreenThePageIsDrawnAgainAtItsRatio) {
    start();
    type("Write the quarterly report");
    addPomodoroMark(a());
    key(plat::VkHome);
    key(plat::VkRight);
    key(plat::VkRight);
    const plat::Point caret = plat::caretPos();
    MainWidget* w = mainWidget();
    w->move(Dense.topLeft() + QPoint(100, 50));
    ASSERT_TRUE(eventually([&] { return w->screen()->name() == "dense"; }));
    ASSERT_TRUE(eventually([] { return plat::qt::backend().surfaceScale == 2.0; }));
    EXPECT_DOUBLE_EQ(zoom(), 1.0);
    EXPECT_EQ(w->size(), QSize(670, 865));
    EXPECT_EQ(page().size(), QSize(1340, 1800));
    EXPECT_EQ(std::string(a().todo.lines.lineText[0], 26), "Write the quarterly report");
    EXPECT_EQ(a().todo.lines.caretColumn[0], 2);
    EXPECT_EQ(plat::caretPos().x, caret.x);
    EXPECT_EQ(a().todo.lines.lineLength[0], 26);
    // The text is on the new pictures, drawn at their resolution: its ink
    // columns do not repeat their neighbours as a blown-up picture's would.
    const QImage text = page().copy(120, 120, 720, 62);
    int inked = 0, repeated = 0;
    for (int x = 1; x < text.width(); ++x) {
        bool ink = false, same = true;
        for (int y = 0; y < text.height(); ++y) {
            ink |= lum(text.pixel(x, y)) < 140;
            same &= text.pixel(x, y) == text.pixel(x - 1, y);
        }
        inked += ink;
        repeated += ink && same;
    }
    EXPECT_GT(inked, 200);
    EXPECT_LT(repeated * 10, inked);
    // The mark is there again.
    EXPECT_NE(plat::pixelAt(surf(a(), PageTodo, FocusedPage), 445 + 14, 55 + 15),
              plat::pixelAt(surf(a(), PageTodo, FocusedSkin), 445 + 14, 55 + 15));
    // The window shows it: its grab has the device's pixels.
    EXPECT_EQ(w->grab().toImage().size(), QSize(1340, 1730));
    // Typing goes on at the new scale.
    type("X");
    EXPECT_EQ(std::string(a().todo.lines.lineText[0], 5), "WrXit");
    // And back on the laptop screen, zoomed to fit again.
    w->move(QPoint(60, 0));
    ASSERT_TRUE(eventually([&] { return w->screen()->name() == "laptop"; }));
    ASSERT_TRUE(eventually([this] { return zoom() < 1.0; }));
    EXPECT_TRUE(Laptop.contains(w->geometry()));
    EXPECT_EQ(page().size(), QSize(plat::qt::toDevice(670, zoom()), plat::qt::toDevice(900, zoom())));
}

// Stored places of the timer window that would leave it off the screens.
TEST_F(ScreensTest, AStoredTimerWindowPlaceIsMovedOntoTheNearestScreen) {
    start();
    type("Task");
    struct Case {
        std::uint32_t x, y;
        QPoint expected;
    };
    const Case cases[] = {
        {1340, 100, {1340, 100}},                   // across two screens, whole on them: left alone
        {1360, 760, {1366, 760}},                   // mostly on the dense screen: put wholly on it
        {5000, 5000, {1366 + 1600 - 56, 1200 - 56}},  // far beyond the dense one
        {100, 300, {100, 300}},                     // on the screen: left alone
        {0xFFFFFF9Cu, 20, {0, 20}},                 // stored as a negative number
    };
    for (const Case& c : cases) {
        a().settings.tmrwndx = c.x;
        a().settings.tmrwndy = c.y;
        openTimerWindow(a());
        QWidget* t = plat::qt::backend().timerWindow.data();
        ASSERT_TRUE(t);
        const QRect placed = t->geometry();
        closeTimerWindow(a());
        EXPECT_EQ(placed.topLeft(), c.expected) << c.x << "," << c.y;
    }
}

namespace {
// Qt's offscreen platform reads its screens from a file named with the
// platform; it must be written before the backend starts.
struct Screens : ::testing::Environment {
    std::string file;
    void SetUp() override {
        char name[] = "/tmp/klemmora-screens-XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        file = name;
        std::ofstream(file) << R"({"screens": [
            {"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
            {"name": "dense", "x": 1366, "y": 0, "width": 1600, "height": 1200, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 2}]})";
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file).c_str(), 1);
        ASSERT_TRUE(world::startBackend(false));
    }
    void TearDown() override { std::remove(file.c_str()); }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new Screens);
    return RUN_ALL_TESTS();
}
