// SPDX-License-Identifier: GPL-3.0-or-later
// The sheet on a real X server (the suite starts this program under Xvfb,
// openbox and a tint2 panel): on a 1366 x 768 screen every row is inside
// the work area the panel leaves, at a device pixel ratio above 1 the
// server holds the sheet's pixels and its shape at that resolution, and on
// two screens of different ratios the window follows the one it is on.
#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/view/render.h"
#include "platform/qt/qt_state.h"
#include "platform/qt/widgets_qt.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "tests/harness.h"
#include "tests/x11/observer.h"

namespace {

int lum(QRgb c) { return (qRed(c) * 30 + qGreen(c) * 59 + qBlue(c) * 11) / 100; }

QRect workArea() {
    const QStringList v = qEnvironmentVariable("KLEMMORA_WORKAREA").split(',');
    if (v.size() != 4) return {};
    return QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
}

// The window's bounding shape as the X server holds it, in device pixels,
// read through a connection of the test's own.
QRegion serverShape(xcb_window_t window) {
    Observer observer;
    QRegion shape;
    if (!observer.ok()) return shape;
    for (const xcb_rectangle_t& r : observer.shape(window)) shape += QRect(r.x, r.y, r.width, r.height);
    return shape;
}

// Where a hole's left edge lies on each device row across it: the first
// pixel outside the shape, from the hole's box's left on.
std::vector<int> holeLeftEdges(const QRegion& shape, const QRect& box) {
    std::vector<int> edges;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        int x = box.left();
        while (x <= box.right() && shape.contains(QPoint(x, y))) ++x;
        if (x <= box.right()) edges.push_back(x);
    }
    return edges;
}

// Of the pixel columns across the first row's text, as the server holds the
// window at that ratio: those with ink, and those with ink that merely
// repeat their left neighbour, as in a blown-up picture.
struct TextColumns {
    int inked = 0, repeated = 0;
};
TextColumns textColumns(const QImage& shown, double ratio) {
    const QImage text = shown.copy(int(60 * ratio), int(60 * ratio), int(360 * ratio), int(31 * ratio));
    TextColumns c;
    for (int x = 1; x < text.width(); ++x) {
        bool ink = false, same = true;
        for (int y = 0; y < text.height(); ++y) {
            ink |= lum(text.pixel(x, y)) < 140;
            same &= text.pixel(x, y) == text.pixel(x - 1, y);
        }
        c.inked += ink;
        c.repeated += ink && same;
    }
    return c;
}

class X11ScreensTest : public KlemmoraTest {
protected:
    void SetUp() override {
        KlemmoraTest::SetUp();
        makeWorkFolders();
        startProgram();
        plat::showMainWindow();
        w = plat::qt::backend().main.data();
        ASSERT_TRUE(w);
        ASSERT_TRUE(eventually([this] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
    }
    // The window's pixels as the X server holds them.
    QImage serverPixels() {
        QApplication::processEvents();
        plat::qt::flushX11();
        return w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    MainWidget* w = nullptr;
};

}  // namespace

TEST_F(X11ScreensTest, EveryRowIsInsideTheWorkAreaThePanelLeaves) {
    const QRect area = workArea();
    ASSERT_TRUE(area.isValid()) << "run under tests/x11/with_panel.sh";
    if (w->screen()->geometry().height() * w->devicePixelRatioF() > 900) GTEST_SKIP() << "a screen the sheet fits";
    EXPECT_EQ(w->screen()->availableGeometry(), area);
    // The window manager may place it; wait until it stands still inside.
    ASSERT_TRUE(eventually([&] { return area.contains(w->frameGeometry()); }))
        << w->frameGeometry().x() << "," << w->frameGeometry().y() << " " << w->frameGeometry().width() << "x"
        << w->frameGeometry().height();
    for (int row = 0; row < 25; ++row) {
        const plat::Point top = plat::clientToScreen({60, 60 + 31 * row});
        const plat::Point bottom = plat::clientToScreen({60, 60 + 31 * row + 30});
        EXPECT_TRUE(area.contains(QPoint(top.x, top.y)) && area.contains(QPoint(bottom.x, bottom.y))) << "row " << row;
    }
    // What the server shows is the zoomed sheet: the ruled paper down to
    // the last row, not a cut-off picture.
    const QImage shown = serverPixels();
    EXPECT_EQ(shown.size(), w->size() * w->devicePixelRatioF());
    type("Row one");
    for (int i = 0; i < 24; ++i) key(plat::VkDown);
    type("Row twenty-five");
    const QImage after = serverPixels();
    const double z = plat::qt::backend().zoom;
    int inked = 0;
    for (int y = int((60 + 31 * 24) * z); y < int((60 + 31 * 25) * z); ++y)
        for (int x = int(60 * z); x < int(260 * z); ++x) inked += lum(after.pixel(x, y)) < 120;
    EXPECT_GT(inked, 50) << "the last row's text is on the screen";
}

TEST_F(X11ScreensTest, TheServerHoldsTheSheetAtTheDevicesResolution) {
    const double ratio = w->devicePixelRatioF();
    if (ratio == 1.0) GTEST_SKIP() << "at ratio 1";
    type("Write the quarterly report");
    const QImage shown = serverPixels();
    EXPECT_EQ(shown.size(), QSize(std::lround(670 * ratio), std::lround(865 * ratio)));
    const TextColumns text = textColumns(shown, ratio);
    EXPECT_GT(text.inked, 100);
    EXPECT_LT(text.repeated * 10, text.inked) << "columns of the text repeat as in a blown-up picture";
}

// The holes and corners are cut at the device's pixels: at ratio 2 a
// hole's edge does not step by two pixels at a time, as a shape cut at
// the logical pixels and scaled would. At ratio 1 the server has the very
// shape the window is given.
TEST_F(X11ScreensTest, TheServerCutsTheShapeAtTheDevicesPixels) {
    const double ratio = w->devicePixelRatioF(), scale = plat::qt::backend().surfaceScale;
    const auto window = static_cast<xcb_window_t>(w->winId());
    QRegion shape;
    ASSERT_TRUE(eventually([&] {
        plat::qt::flushX11();
        shape = serverShape(window);
        return !shape.isEmpty();
    })) << "the server has no shape for the window";
    if (ratio == 1.0) {
        EXPECT_EQ(shape, w->mask());
        EXPECT_EQ(shape, plat::qt::backend().windowShape);
        return;
    }
    EXPECT_TRUE(w->mask().isEmpty()) << "Qt would send its coarser mask again";
    const auto dev = [scale](int v) { return plat::qt::toDevice(v, scale); };
    EXPECT_EQ(shape.boundingRect(), QRect(0, 0, dev(670), dev(865)));
    EXPECT_FALSE(shape.contains(QPoint(0, 0))) << "the corner is cut";
    EXPECT_TRUE(shape.contains(QPoint(dev(335), dev(400))));
    for (int top : {93, 289, 485, 681}) {
        const QRect hole(QPoint(dev(10), dev(top)), QPoint(dev(30) - 1, dev(top + 20) - 1));
        EXPECT_FALSE(shape.contains(hole.center())) << "the hole at " << top << " is open";
        EXPECT_TRUE(shape.contains(QPoint(hole.left() - 1, hole.center().y())));
        const std::vector<int> edges = holeLeftEdges(shape, hole);
        ASSERT_GE(edges.size(), std::size_t(hole.height() - 2)) << "hole at " << top;
        // Rows that begin a new step of the edge, and edges on odd columns:
        // a staircase of two-pixel steps has neither.
        int oddRows = 0, oddColumns = 0;
        for (std::size_t i = 1; i < edges.size(); i += 2) oddRows += edges[i] != edges[i - 1];
        for (int x : edges) oddColumns += (x - hole.left()) % 2;
        EXPECT_GT(oddRows, 3) << "hole at " << top;
        EXPECT_GT(oddColumns, 3) << "hole at " << top;
    }
}

// Moved by the server onto a screen of another ratio (the two monitors of
// tests/x11/two_monitors.sh; no window manager), the window is drawn and
// cut again at that screen's ratio, and moved back the server shows the
// sheet's picture at ratio 1 again, pixel for pixel, in the shape it had.
TEST_F(X11ScreensTest, MovedToAScreenOfAnotherRatioItIsDrawnAgainAtThatRatio) {
    QScreen *low = nullptr, *high = nullptr;
    for (QScreen* s : QGuiApplication::screens()) (s->devicePixelRatio() == 1.0 ? low : high) = s;
    if (!low || !high) GTEST_SKIP() << "no two screens of different ratios";
    ASSERT_EQ(high->devicePixelRatio(), 2.0);
    const auto window = static_cast<xcb_window_t>(w->winId());
    // Moved as another program would move it, through the server.
    auto moveOnto = [&](QScreen* s) {
        // A screen's top-left corner is the same on the server and in Qt.
        const QPoint to = s->geometry().topLeft() + QPoint(40, 40);
        QProcess tool;
        tool.start("xdotool", {"windowmove", QString::number(window), QString::number(to.x()), QString::number(to.y())});
        ASSERT_TRUE(tool.waitForStarted(5000)) << "xdotool is not installed";
        ASSERT_TRUE(eventually([&] { return tool.state() == QProcess::NotRunning; }, 10000));
        ASSERT_EQ(tool.exitCode(), 0);
        ASSERT_TRUE(eventually([&] {
            return w->screen() == s && plat::qt::backend().surfaceScale == s->devicePixelRatio() &&
                   !plat::qt::backend().rescalePosted;
        })) << "the window is not on " << s->name().toStdString();
    };
    ASSERT_NO_FATAL_FAILURE(moveOnto(low));
    type("Write the quarterly report");
    plat::hideCaret();
    const QRegion shapeBefore = serverShape(window);
    ASSERT_FALSE(shapeBefore.isEmpty());
    // How many pixels inside the window's shape (outside it the server
    // shows none) differ from the sheet's own picture, as the program drew it.
    auto differFromTheSheet = [&](const QImage& shown) {
        const QImage& sheet = plat::qt::surfaceImage(surf(a(), PageTodo, FocusedPage));
        // The picture may be taller than the window; the window shows its top.
        if (shown.size() != QSize(670, 865) || sheet.width() != 670 || sheet.height() < 865) return -1;
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                differing += (shown.pixel(x, y) & 0xFFFFFF) != (sheet.pixel(x, y) & 0xFFFFFF) &&
                             shapeBefore.contains(QPoint(x, y));
        return differing;
    };
    QImage before;
    int differing = 0;
    ASSERT_TRUE(eventually([&] {
        before = serverPixels();
        return (differing = differFromTheSheet(before)) == 0;
    })) << differing << " pixels on the server differ from the sheet";

    ASSERT_NO_FATAL_FAILURE(moveOnto(high));
    QImage shown;
    TextColumns text;
    EXPECT_TRUE(eventually([&] {
        shown = serverPixels();
        text = textColumns(shown, 2.0);
        return shown.size() == QSize(1340, 1730) && text.inked > 100 && text.repeated * 10 < text.inked;
    })) << shown.width() << "x" << shown.height() << ": " << text.repeated << " of " << text.inked
        << " inked columns repeat their neighbour";
    // The holes are cut at the new ratio: no edge on an odd device column
    // would be there if the shape were the old one scaled.
    const QRegion shape = serverShape(window);
    EXPECT_EQ(shape.boundingRect(), QRect(0, 0, 1340, 1730));
    int oddColumns = 0;
    for (int x : holeLeftEdges(shape, QRect(20, 186, 40, 40))) oddColumns += x % 2;
    EXPECT_GT(oddColumns, 3);
    EXPECT_EQ(std::string(a().todo.lines.lineText[0], 26), "Write the quarterly report");

    ASSERT_NO_FATAL_FAILURE(moveOnto(low));
    plat::hideCaret();
    QImage after;
    EXPECT_TRUE(eventually([&] {
        after = serverPixels();
        return (differing = differFromTheSheet(after)) == 0;
    })) << "back at ratio 1, " << differing << " pixels on the server differ from the sheet (" << after.width() << "x"
        << after.height() << ")";
    EXPECT_EQ(plat::qt::surfaceScale(surf(a(), PageTodo, FocusedPage)), 1.0);
    EXPECT_EQ(serverShape(window), shapeBefore);
}

// The caret on the server inverts the sheet's pixels under it, at any ratio.
TEST_F(X11ScreensTest, TheCaretIsShownInvertedOnTheServer) {
    type("illicit");
    key(plat::VkHome);
    QWidget* caret = plat::qt::backend().caret.data();
    ASSERT_TRUE(caret && plat::caretVisible());
    const double ratio = w->devicePixelRatioF();
    const QRect g = caret->geometry();
    const QRect at(int(g.x() * ratio), int(g.y() * ratio), int(g.width() * ratio), int(g.height() * ratio));
    const QImage& page = plat::qt::surfaceImage(surf(a(), PageTodo, FocusedPage));
    // The caret blinks: within a second, a frame shows it.
    int inverted = 0;
    for (int i = 0; i < 20 && inverted < at.width() * at.height() * 3 / 4; ++i) {
        const QImage shown = serverPixels();
        inverted = 0;
        for (int y = at.top(); y <= at.bottom(); ++y)
            for (int x = at.left(); x <= at.right(); ++x)
                inverted += (shown.pixel(x, y) & 0xFFFFFF) != (page.pixel(x, y) & 0xFFFFFF);
        QTest::qWait(60);
    }
    EXPECT_GE(inverted, at.width() * at.height() * 3 / 4);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The display the environment names, before any test asks for the backend.
    if (!world::startBackend(false)) return 1;
    return RUN_ALL_TESTS();
}
