// SPDX-License-Identifier: GPL-3.0-or-later
// The timer window on Qt's offscreen platform while a Pomodoro runs: it is
// asked to repaint every second, but paints only when a digit changed, and
// then only the digit that changed.
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QTest>

#include <vector>

#include "app/core/dispatch.h"
#include "platform/qt/qt_state.h"
#include "platform/qt/widgets_qt.h"
#include "platform/window.h"
#include "tests/harness.h"

namespace {

// Keeps the rectangle of every paint event its widget gets.
class PaintLog : public QObject {
public:
    std::vector<QRect> rects;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) rects.push_back(static_cast<QPaintEvent*>(e)->rect());
        return false;
    }
};

class TimerRepaintTest : public KlemmoraTest {
protected:
    void tick(int n) {
        for (int i = 0; i < n; ++i) dispatch(a(), {plat::EventKind::Timer, TimerCountdown});
        QApplication::processEvents();
        QApplication::processEvents();
    }
};

}  // namespace

TEST_F(TimerRepaintTest, OnlyTheDigitThatChangedIsPainted) {
    makeWorkFolders();
    startProgram();
    plat::showMainWindow();
    a().settings.pomtimerminutes = 20;
    type("Draft the budget");
    key(plat::VkF5);
    QWidget* timer = plat::qt::backend().timerWindow.data();
    ASSERT_TRUE(timer);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(timer));
    PaintLog log;
    timer->installEventFilter(&log);
    tick(0);
    log.rects.clear();

    struct Step {
        int ticks;
        const char* what;
        QRect within;  // empty: no paint at all
    } steps[] = {
        {59, "seconds within the first minute", QRect()},
        {1, "20 to 19: both digits", QRect(0, 0, 56, 56)},
        {59, "seconds within the minute", QRect()},
        {1, "19 to 18: the ones digit", QRect(28, 0, 28, 56)},
        {8 * 60, "18 to 10: tens and ones", QRect(0, 0, 56, 56)},
        {60, "10 to 9: the tens digit goes blank", QRect(0, 0, 56, 56)},
    };
    for (const Step& s : steps) {
        log.rects.clear();
        tick(s.ticks);
        if (s.within.isEmpty()) {
            EXPECT_TRUE(log.rects.empty()) << s.what;
            continue;
        }
        ASSERT_FALSE(log.rects.empty()) << s.what;
        for (const QRect& r : log.rects) EXPECT_TRUE(s.within.contains(r)) << s.what;
    }
    // The ones digit alone never repaints the tens cell.
    log.rects.clear();
    tick(60);
    ASSERT_FALSE(log.rects.empty());
    for (const QRect& r : log.rects) EXPECT_GE(r.left(), 28);
    key(plat::VkF6);
}
