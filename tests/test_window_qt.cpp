// SPDX-License-Identifier: GPL-3.0-or-later
// The real main window and timer window on Qt's offscreen platform, driven
// by real mouse events: tooltips that show while another window is active,
// the timer tooltip's line width, and the window moved by its top strip
// when no window manager does it.
#include <QApplication>
#include <QProxyStyle>
#include <QScreen>
#include <QFontMetrics>
#include <QTest>
#include <QToolTip>

#include <cstring>
#include <memory>

#include "app/core/dispatch.h"
#include "app/view/render.h"
#include "platform/qt/qt_state.h"
#include "platform/qt/widgets_qt.h"
#include "platform/surface.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "tests/harness.h"

namespace {

// Qt asks the style how long the mouse must rest before a tooltip is asked
// for (700 ms). The tests take it as no time, so they wait for the tip
// itself; everything else comes from the style in use.
class NoTooltipDelay : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

class RealWindowTest : public KlemmoraTest {
protected:
    void SetUp() override {
        KlemmoraTest::SetUp();
        if (!dynamic_cast<NoTooltipDelay*>(QApplication::style()))
            QApplication::setStyle(new NoTooltipDelay(QApplication::style()));
        makeWorkFolders();
        startProgram();
        plat::showMainWindow();
    }
    void TearDown() override {
        QToolTip::hideText();
        other.reset();
        KlemmoraTest::TearDown();
    }
    QWidget* mainWidget() { return plat::qt::backend().main.data(); }
    // Another program's window takes the activation.
    void activateAnotherWindow() {
        other = std::make_unique<QWidget>();
        other->setGeometry(900, 700, 100, 100);
        other->show();
        other->activateWindow();
        QApplication::setActiveWindow(other.get());
        ASSERT_TRUE(eventually([this] { return other->isActiveWindow(); })) << "the other window is not active";
    }
    // Rests the mouse on the point and waits for a tooltip.
    QString tipAfterHovering(QWidget* w, QPoint p) {
        QToolTip::hideText();
        for (int i = 0; i < 100 && QToolTip::isVisible(); ++i) QTest::qWait(10);
        QTest::mouseMove(w, p - QPoint(3, 0));
        QTest::mouseMove(w, p);
        for (int i = 0; i < 300 && !QToolTip::isVisible(); ++i) QTest::qWait(10);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    std::unique_ptr<QWidget> other;
};

}  // namespace

TEST_F(RealWindowTest, WindowButtonTooltipsShowWhileAnotherWindowIsActive) {
    activateAnotherWindow();
    ASSERT_FALSE(mainWidget()->isActiveWindow());
    EXPECT_EQ(tipAfterHovering(mainWidget(), QPoint(614, 14)).toStdString(), "Help");
    EXPECT_EQ(tipAfterHovering(mainWidget(), QPoint(74, 38)).toStdString(), "Add a Pomodoro     [Ctrl+t]");
}

TEST_F(RealWindowTest, TimerWindowTooltipShowsWhileInactiveAndBreaksAt150Pixels) {
    type("Prepare the quarterly report for the board meeting");
    key(plat::VkF5);
    QWidget* timer = plat::qt::backend().timerWindow.data();
    ASSERT_TRUE(timer);
    activateAnotherWindow();
    ASSERT_FALSE(timer->isActiveWindow());
    QString tip = tipAfterHovering(timer, QPoint(20, 20));
    ASSERT_FALSE(tip.isEmpty());
    QStringList lines = tip.split('\n');
    QFontMetrics fm(QToolTip::font());
    for (const QString& l : lines) EXPECT_LE(fm.horizontalAdvance(l), 150) << l.toStdString();
    // Three counts, a blank line, and the task's start broken over lines.
    EXPECT_EQ(lines.mid(0, 4).join('|').toStdString(), "Pomo:  0|Aband:  0|Interr:  0|");
    ASSERT_GT(lines.size(), 5);
    EXPECT_EQ(lines.mid(4).join(' ').toStdString(), "'Prepare the quarterly report for the..'");
    key(plat::VkF6);
}

TEST_F(RealWindowTest, TheWindowHasNoForeignFrameAndItsTopStripMovesIt) {
    QWidget* w = mainWidget();
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(w->frameGeometry(), w->geometry());
    QPoint before = w->pos();
    // Without a window manager the window follows the mouse itself.
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(300, 10));
    QTest::mouseMove(w, QPoint(350, 40));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(350, 40));
    EXPECT_EQ(w->pos(), before + QPoint(50, 30));
    // A press below the strip moves nothing.
    before = w->pos();
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    QTest::mouseMove(w, QPoint(350, 240));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(350, 240));
    EXPECT_EQ(w->pos(), before);
}

// The outline goes to the window system and into every paint's clipping, so
// rows of the same span are one rectangle; the pixels are those of the
// outline cut row by row (578282 of the 670 x 865: the four cut corners and
// the four round holes are out).
TEST_F(RealWindowTest, TheOutlineIsFewRectanglesCoveringTheSamePixels) {
    QRegion mask = mainWidget()->mask();
    long long area = 0;
    for (const QRect& r : mask) area += static_cast<long long>(r.width()) * r.height();
    EXPECT_EQ(area, 578282);
    EXPECT_LT(mask.rectCount(), 200);
    EXPECT_EQ(mask.boundingRect(), QRect(0, 0, 670, 865));
}

// The caret is drawn while it is shown and the sheet shows through while it
// is hidden, as typing hides and shows it around every character; its widget
// itself is never hidden, because showing a child widget under the mouse
// makes Qt ask the X server where the pointer is and wait for the answer.
TEST_F(RealWindowTest, TheCaretIsPaintedOnlyWhileShownAndItsWidgetStaysShown) {
    QWidget* w = mainWidget();
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(300, 200));
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(eventually([] { return plat::caretVisible(); }));
    QWidget* caret = plat::qt::backend().caret.data();
    ASSERT_NE(caret, nullptr);
    ASSERT_EQ(caret->parentWidget(), w);
    auto caretPixels = [&] { return w->grab(caret->geometry()).toImage().convertToFormat(QImage::Format_RGB32); };
    // How many of the caret's pixels differ from the page picture under it.
    auto differingFromPage = [&] {
        QImage shot = caretPixels();
        plat::Surface* page = surf(a(), PageTodo, FocusedPage);
        int differing = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                differing += (shot.pixel(x, y) & 0xffffff) !=
                             (plat::pixelAt(page, caret->x() + x, caret->y() + y) & 0xffffff);
        return differing;
    };
    EXPECT_GT(differingFromPage(), caret->width() * caret->height() / 2) << "a shown caret is drawn";
    // Typing hides and shows the caret around every character: its widget
    // must get neither a hide nor a show for it.
    struct ShowsAndHides : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            count += e->type() == QEvent::Show || e->type() == QEvent::Hide;
            return false;
        }
    } watch;
    caret->installEventFilter(&watch);
    for (char c : std::string("Typing keeps it")) QTest::keyClick(w, c);
    caret->removeEventFilter(&watch);
    EXPECT_EQ(watch.count, 0);
    EXPECT_EQ(std::string(a().todo.lines.lineText[a().view.currentLine], 15), "Typing keeps it");
    plat::hideCaret();
    EXPECT_EQ(differingFromPage(), 0) << "a hidden caret leaves the sheet as it is";
    EXPECT_TRUE(caret->isVisible());
    plat::showCaret();
    EXPECT_GT(differingFromPage(), caret->width() * caret->height() / 2);
}

// fontconfig's warm-up reads the environment with plain getenv; the tests
// and the program set variables right after the backend has started, so
// nothing of the warm-up may still run by then.
TEST_F(RealWindowTest, TheFontWarmUpHasEndedWhenTheBackendHasStarted) {
    std::thread* warmUp = plat::qt::backend().fontConfigWarmUp;
    EXPECT_TRUE(!warmUp || !warmUp->joinable());
}

// The sheet has a picture for the active window and one for the inactive;
// the one not shown lets go of its clean pixels when the other is painted.
// What was typed on either must survive that, however often the focus goes.
// The icon is read once the first frame is painted, off the start's path.
TEST_F(RealWindowTest, TheWindowGetsItsIconOnceItsFirstFrameIsShown) {
    QWidget* w = mainWidget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    ASSERT_TRUE(eventually([w] { return !w->windowIcon().isNull(); }));
    EXPECT_EQ(w->windowIcon().availableSizes(), QList<QSize>{QSize(48, 48)});
}

TEST_F(RealWindowTest, TheSheetKeepsItsTextWhileTheFocusComesAndGoes) {
    QWidget* w = mainWidget();
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(300, 200));
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(eventually([this] { return a().hasFocus; }));
    for (char c : std::string("Focus and back")) QTest::keyClick(w, c);
    plat::hideCaret();
    const QRegion shape = w->mask();
    // The pixels inside the window's shape; outside it nothing is painted.
    auto insideShape = [&](const QImage& picture) {
        QImage img = picture.convertToFormat(QImage::Format_RGB32);
        QImage inside(w->size(), QImage::Format_RGB32);
        inside.fill(Qt::black);
        for (const QRect& r : shape)
            for (int y = r.top(); y <= r.bottom() && y < img.height(); ++y)
                std::memcpy(inside.scanLine(y) + r.left() * 4, img.constScanLine(y) + r.left() * 4,
                            std::size_t(r.width()) * 4);
        return inside;
    };
    // The window rendered anew for a grab.
    auto shot = [&] { return insideShape(w->grab().toImage()); };
    // What the window really shows, painted into its backing store.
    auto shown = [&] {
        QApplication::processEvents();
        return insideShape(w->screen()->grabWindow(w->winId()).toImage());
    };
    const QImage active = shot();
    EXPECT_TRUE(shown() == active);
    activateAnotherWindow();
    ASSERT_TRUE(eventually([this] { return !a().hasFocus; }));
    const QImage inactive = shot();
    EXPECT_TRUE(shown() == inactive);
    EXPECT_FALSE(inactive == active);
    // The active picture was let go of as the inactive one was painted.
    EXPECT_EQ(plat::qt::releaseFilePages(plat::qt::surfaceImage(surf(a(), PageTodo, FocusedPage))), 0);
    for (int round = 0; round < 2; ++round) {
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(eventually([this] { return a().hasFocus; }));
        plat::hideCaret();  // the focus brings the caret back
        EXPECT_TRUE(shot() == active) << "round " << round;
        activateAnotherWindow();
        ASSERT_TRUE(eventually([this] { return !a().hasFocus; }));
        EXPECT_TRUE(shot() == inactive) << "round " << round;
    }
    EXPECT_EQ(std::string(a().todo.lines.lineText[a().view.currentLine], 14), "Focus and back");
}
