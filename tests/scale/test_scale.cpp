// SPDX-License-Identifier: GPL-3.0-or-later
// The sheet on a dense screen: the suite runs this program once per device
// pixel ratio (QT_SCALE_FACTOR on Qt's offscreen platform), and each run
// checks that the pages are drawn at the device's resolution, not blown up
// from the sheet's pixels, and that clicks, the outline and the caret keep
// to the sheet's coordinates.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/core/dispatch.h"
#include "app/editing/editor.h"
#include "app/marks/scores.h"
#include "app/state/ids.h"
#include "app/view/render.h"
#include "app/view/sheet_page.h"
#include "platform/qt/qt_state.h"
#include "platform/qt/widgets_qt.h"
#include "platform/surface.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "tests/harness.h"

namespace {

int lum(QRgb c) { return (qRed(c) * 30 + qGreen(c) * 59 + qBlue(c) * 11) / 100; }

class ScaleTest : public KlemmoraTest {
protected:
    void SetUp() override {
        KlemmoraTest::SetUp();
        makeWorkFolders();
        startProgram();
        plat::showMainWindow();
        QApplication::setActiveWindow(mainWidget());
        ratio = mainWidget()->devicePixelRatioF();
        expectedRatio = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
    }
    MainWidget* mainWidget() { return plat::qt::backend().main.data(); }
    const QImage& page() { return plat::qt::surfaceImage(surf(a(), PageTodo, FocusedPage)); }
    int dev(int v) const { return plat::qt::toDevice(v, ratio); }
    // The device pixels of a rectangle of the sheet's pixels.
    QImage devicePart(const QImage& img, int x, int y, int w, int h) const {
        return img.copy(QRect(dev(x), dev(y), dev(x + w) - dev(x), dev(y + h) - dev(y)));
    }
    // Of the columns (or rows) that carry ink, the share that equal the one before.
    static double repeatedShare(const QImage& img, bool columns) {
        const int n = columns ? img.width() : img.height(), m = columns ? img.height() : img.width();
        const auto at = [&](int i, int j) { return columns ? img.pixel(i, j) : img.pixel(j, i); };
        int inked = 0, repeated = 0;
        for (int i = 1; i < n; ++i) {
            bool ink = false, same = true;
            for (int j = 0; j < m; ++j) {
                ink |= lum(at(i, j)) < 140;
                same &= at(i, j) == at(i - 1, j);
            }
            if (!ink) continue;
            ++inked;
            repeated += same;
        }
        return inked ? double(repeated) / inked : 1.0;
    }
    // How hard the ink's edges are: the steps between neighbouring pixels
    // at the 90th per cent of the steps that cross an edge.
    static int edgeStep(const QImage& img) {
        std::vector<int> steps;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 1; x < img.width(); ++x) {
                const int d = std::abs(lum(img.pixel(x, y)) - lum(img.pixel(x - 1, y)));
                if (d > 20) steps.push_back(d);
            }
        if (steps.empty()) return 0;
        std::sort(steps.begin(), steps.end());
        return steps[steps.size() * 9 / 10];
    }
    double ratio = 1, expectedRatio = 1;
};

}  // namespace

TEST_F(ScaleTest, ThePagesAndTheWindowHaveTheDevicesPixels) {
    EXPECT_DOUBLE_EQ(ratio, expectedRatio);
    EXPECT_EQ(page().size(), QSize(dev(670), dev(900)));
    // The window keeps the sheet's size in its own pixels.
    EXPECT_EQ(mainWidget()->size(), QSize(670, 865));
    EXPECT_EQ(plat::clientSize().x, 670);
    EXPECT_EQ(plat::clientSize().y, 865);
    const QImage shown = mainWidget()->grab().toImage();
    EXPECT_EQ(shown.size(), QSize(std::lround(670 * ratio), std::lround(865 * ratio)));
    // What the window shows is the page's pixels, one for one.
    type("illicit");
    QApplication::processEvents();
    plat::hideCaret();
    const QImage now = mainWidget()->grab(QRect(60, 60, 200, 31)).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = devicePart(page(), 60, 60, 200, 31);
    ASSERT_EQ(now.size(), drawn.size());
    int differing = 0;
    for (int y = 0; y < now.height(); ++y)
        for (int x = 0; x < now.width(); ++x) differing += (now.pixel(x, y) & 0xFFFFFF) != (drawn.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(differing, 0);
}

// Blown up from the sheet's pixels, a share 1 - 1/ratio of the rows and
// columns would repeat the one before (half of them at 2); drawn at the
// device's resolution, hardly any do.
TEST_F(ScaleTest, TypedTextAndMarksRepeatNoRowOrColumn) {
    if (ratio == 1.0) GTEST_SKIP() << "at scale 1 each pixel is its own";
    type("Write the quarterly report, illicit @#%&");
    addPomodoroMark(a());
    addPomodoroMark(a());
    const double blownUp = 1 - 1 / ratio;
    const QImage text = devicePart(page(), 60, 60, 360, 31);
    EXPECT_LT(repeatedShare(text, true), blownUp / 3) << "columns of the text";
    EXPECT_LT(repeatedShare(text, false), blownUp / 3) << "rows of the text";
    // The tomatoes fill their cells as at scale 1: red in each cell's middle.
    for (int cell : {0, 1}) {
        const QRgb middle = plat::pixelAt(surf(a(), PageTodo, FocusedPage), 445 + 28 * cell + 14, 55 + 15);
        EXPECT_GT(qRed(middle), qGreen(middle) + 80) << "cell " << cell;
    }
    const QImage marks = devicePart(page(), 445, 55, 56, 31);
    EXPECT_LT(repeatedShare(marks, true), blownUp / 2) << "columns of the marks";
    EXPECT_LT(repeatedShare(marks, false), blownUp / 2) << "rows of the marks";
}

// The same text drawn at scale 1 beside it: its edges go from ink to paper
// in steps as large.
TEST_F(ScaleTest, TheTextsEdgesAreAsSharpAsAtScaleOne) {
    type("Write the quarterly report");
    auto& b = plat::qt::backend();
    const double scale = b.surfaceScale;
    b.surfaceScale = 1.0;
    plat::Surface* plain = plat::createSurface(670, 100);
    b.surfaceScale = scale;
    plat::loadPicture(plain, 107);
    plat::selectFont(plain, a().gfx.sheetFont);
    plat::setTextColor(plain, FocusedTextColour);
    plat::textOut(plain, 60, 60, a().todo.lines.lineText[0], 26);
    const int atOne = edgeStep(plat::qt::surfaceImage(plain).copy(60, 60, 360, 31));
    const int here = edgeStep(devicePart(page(), 60, 60, 360, 31));
    plat::destroySurface(plain);
    ASSERT_GT(atOne, 60);
    EXPECT_GE(here, atOne * 8 / 10);
}

// A click through the window lands where the same click in the sheet's
// coordinates lands, on every character of the line.
TEST_F(ScaleTest, AClickLandsOnTheSameCharacterAsInTheSheetsPixels) {
    type("illicit Wm.,;iW");
    MainWidget* w = mainWidget();
    for (int x = 58; x < 60 + plat::textWidth(a().gfx.sheetFont, "illicit Wm.,;iW") + 4; ++x) {
        lclick(x, 75);
        const int column = a().todo.lines.caretColumn[0];
        const plat::Point caret = plat::caretPos();
        key(plat::VkEnd);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(x, 75));
        ASSERT_EQ(a().todo.lines.caretColumn[0], column) << "x " << x;
        ASSERT_EQ(plat::caretPos().x, caret.x) << "x " << x;
    }
}

TEST_F(ScaleTest, TheHolesAreOutsideTheOutlineAtTheirPlaces) {
    for (int top : {93, 289, 485, 681}) {
        EXPECT_FALSE(plat::windowShapeContains(20, top + 10)) << top;
        EXPECT_FALSE(plat::windowShapeContains(12, top + 10)) << top;
        EXPECT_TRUE(plat::windowShapeContains(8, top + 10)) << top;
        EXPECT_TRUE(plat::windowShapeContains(32, top + 10)) << top;
    }
    // The outline's pixels are the window's: Qt cuts the device's from them.
    const QRegion mask = mainWidget()->mask();
    EXPECT_EQ(mask.boundingRect(), QRect(0, 0, 670, 865));
    EXPECT_FALSE(mask.contains(QPoint(20, 103)));
}

// The caret inverts what it stands on by its picture's bits, so the
// letters under it stay readable: ink and paper stay apart under it.
TEST_F(ScaleTest, TheLettersUnderTheCaretStayReadable) {
    for (const char* skin : {"classic", "white"}) {
        if (std::string(skin) == "white") {
            a().settings.skin = skin;
            applySkinAndFont(a(), skin);
        }
        type("illicit");
        key(plat::VkHome);
        QApplication::processEvents();
        QWidget* caret = plat::qt::backend().caret.data();
        ASSERT_TRUE(caret && plat::caretVisible());
        const QRect at = caret->geometry();
        const QImage shown = mainWidget()->grab(at).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage under = devicePart(page(), at.x(), at.y(), at.width(), at.height());
        ASSERT_EQ(shown.size(), under.size());
        long inkSum = 0, paperSum = 0;
        int ink = 0, paper = 0, same = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                same += (shown.pixel(x, y) & 0xFFFFFF) == (under.pixel(x, y) & 0xFFFFFF);
                if (lum(under.pixel(x, y)) < 110) {
                    ++ink;
                    inkSum += lum(shown.pixel(x, y));
                } else if (lum(under.pixel(x, y)) > 200) {
                    ++paper;
                    paperSum += lum(shown.pixel(x, y));
                }
            }
        EXPECT_EQ(same, 0) << skin << ": every pixel under the caret is inverted";
        ASSERT_GT(ink, 4) << skin << ": the caret stands on the i";
        ASSERT_GT(paper, 4) << skin;
        EXPECT_GT(paperSum / paper - inkSum / ink, 25) << skin << ": the ink stays apart from the paper";
        key(plat::VkEnd);
        for (int i = 0; i < 7; ++i) key(plat::VkBack);
    }
}

// The skins made for the ratio are kept in the cache folder: the next start
// maps them instead of making them again, and a damaged copy is made anew.
TEST_F(ScaleTest, TheSkinsMadeForTheRatioAreKeptForTheNextStart) {
    if (ratio == 1.0) GTEST_SKIP() << "at scale 1 the shipped pictures are used as they are";
    const std::string copy = root + "/cache/klemmora/pictures/107@" + std::to_string(std::lround(ratio * 1000)) + ".rgb32";
    ASSERT_TRUE(std::filesystem::exists(copy));
    const auto size = std::filesystem::file_size(copy);
    EXPECT_EQ(size, 32u + std::uint64_t(dev(670)) * dev(1300) * 4);
    const QImage first = plat::qt::surfaceImage(surf(a(), PageTodo, FocusedSkin)).copy();
    restartProgram();
    const QImage& again = plat::qt::surfaceImage(surf(a(), PageTodo, FocusedSkin));
    EXPECT_EQ(again, first);
    EXPECT_GT(plat::qt::releaseFilePages(again), 0) << "the skin's pixels are the file's";
    // Cut short, as by a full disk: refused, made again, and the sheet as before.
    std::filesystem::resize_file(copy, size / 2);
    restartProgram();
    EXPECT_EQ(plat::qt::surfaceImage(surf(a(), PageTodo, FocusedSkin)), first);
    EXPECT_EQ(std::filesystem::file_size(copy), size);
}

// The About box shows the same part of its picture at every ratio, the
// middle as far as its place holds: its rows of ink begin and end where
// they do at scale 1, so the last line of text is whole.
TEST_F(ScaleTest, TheAboutBoxShowsThePicturesMiddleAsAtScaleOne) {
    user.dialog = nullptr;  // the real dialog
    QImage shown;
    QRect place;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        poll.stop();
        for (QLabel* l : d->findChildren<QLabel*>())
            if (!l->pixmap().isNull()) {
                shown = l->grab().toImage().convertToFormat(QImage::Format_RGB32);
                place = l->geometry();
            }
        d->done(0);
    });
    poll.start();
    command(CmdAbout);
    ASSERT_FALSE(shown.isNull()) << "no picture in the About box";
    ASSERT_EQ(shown.size(), QSize(dev(place.width()), dev(place.height())));
    // The plain picture as a label shows it at scale 1: centred, cut to the place.
    const QImage plain = plat::qt::picture(117).convertToFormat(QImage::Format_RGB32);
    const QRect at = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, plain.size(), QRect(QPoint(), place.size()));
    // The first and last rows of the place (in its logical pixels) with ink.
    auto inkedRows = [](auto inked, int rows) {
        std::pair<int, int> span{-1, -1};
        for (int y = 0; y < rows; ++y)
            if (inked(y)) span = {span.first < 0 ? y : span.first, y};
        return span;
    };
    const auto expected = inkedRows(
        [&](int y) {
            const int row = y - at.top();
            if (row < 0 || row >= plain.height()) return false;
            for (int x = 0; x < plain.width(); ++x)
                if (lum(plain.pixel(x, row)) < 140) return true;
            return false;
        },
        place.height());
    const auto got = inkedRows(
        [&](int y) {
            for (int row = dev(y); row < dev(y + 1); ++row)
                for (int x = 0; x < shown.width(); ++x)
                    if (lum(shown.pixel(x, row)) < 140) return true;
            return false;
        },
        place.height());
    ASSERT_GE(expected.first, 0);
    EXPECT_NEAR(got.first, expected.first, 1);
    EXPECT_NEAR(got.second, expected.second, 1) << "the last line of text is cut off or moved";
    EXPECT_LT(expected.second, place.height() - 1) << "at scale 1 the last line fits";
}
