// SPDX-License-Identifier: GPL-3.0-or-later
#include <QBitmap>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "platform/qt/keys_qt.h"
#include "platform/qt/qt_state.h"
#include "platform/qt/widgets_qt.h"
#include "platform/testing.h"
#include "platform/window.h"

using plat::Event;
using plat::EventKind;
using plat::qt::backend;
using plat::qt::dispatch;
using plat::qt::virtualKey;

namespace {

// Copies into last what differs in the face's top-left w x h and returns
// the rectangle around it (empty when nothing changed). Called every
// second, it compares in place: after the first call it allocates nothing.
QRect takeChanges(const QImage& face, QImage& last, int w, int h) {
    w = std::min(w, face.width());
    h = std::min(h, face.height());
    if (face.depth() != 32 || last.size() != QSize(w, h) || last.format() != face.format()) {
        last = face.copy(0, 0, w, h);
        return QRect(0, 0, w, h);
    }
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
        auto* now = reinterpret_cast<const quint32*>(face.constScanLine(y));
        auto* was = reinterpret_cast<quint32*>(last.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (now[x] == was[x]) continue;
            was[x] = now[x];
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

TimerWidget::TimerWidget(int size, const plat::Surface* f) : face(f) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // A click on it starts a drag, so it is hardly ever the active window:
    // its tooltip must not wait for that.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::ClickFocus);
    setFixedSize(size, size);
}

bool TimerWidget::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        showTip(static_cast<QHelpEvent*>(e));
        return true;
    }
    return QWidget::event(e);
}

void TimerWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!face) return;
    const double scale = plat::qt::surfaceScale(face);
    if (scale == 1.0 && devicePixelRatioF() == 1.0) {
        p.drawImage(QPoint(0, 0), plat::qt::surfaceImage(face), QRect(0, 0, width(), height()));
        return;
    }
    // The face's device pixels onto the window's.
    const int w = plat::qt::toDevice(width(), scale), h = plat::qt::toDevice(height(), scale);
    p.setRenderHint(QPainter::SmoothPixmapTransform, scale != devicePixelRatioF());
    p.drawImage(QRectF(0, 0, width(), height()), plat::qt::surfaceImage(face), QRectF(0, 0, w, h));
}

void TimerWidget::keyPressEvent(QKeyEvent* e) {
    int vk = virtualKey(e->key());
    if (vk) dispatch(Event{EventKind::TimerWindowKey, vk});
}

void TimerWidget::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && windowHandle()) moveAsked = windowHandle()->startSystemMove();
}

// Once the window manager drags the window, the release goes to it and ends
// the drag there. A release that still reaches the window came before the
// drag began (a tap, a click with no time between press and release): the
// drag would start with the button already up and keep the pointer and the
// keyboard, so it is called off.
void TimerWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && std::exchange(moveAsked, false)) plat::qt::cancelSystemMove(this);
}

void TimerWidget::closeEvent(QCloseEvent* e) {
    if (!closingByProgram) {
        QPoint p = pos();
        dispatch(Event{EventKind::TimerWindowClosed, 0, 0, p.x(), p.y()});
    }
    e->accept();
}

namespace plat {

bool openTimerWindow(const TimerWindowSpec& spec) {
    auto& b = backend();
    if (!b.app) return false;
    if (b.timerWindow) closeTimerWindow(nullptr);
    auto* w = new TimerWidget(spec.size, spec.face);
    // A stored place that would leave it off the screens is moved onto the nearest one.
    w->move(qt::keptOnScreen(QRect(spec.x, spec.y, spec.size, spec.size)).topLeft());
    w->setWindowOpacity(spec.opacity / 255.0);
    QBitmap mask(spec.size, spec.size);
    mask.fill(Qt::color0);
    QPainter p(&mask);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::color1);
    p.drawRoundedRect(QRect(0, 0, spec.size, spec.size), spec.cornerEllipse / 2.0, spec.cornerEllipse / 2.0);
    p.end();
    w->setMask(mask);
    w->setWindowTitle(qt::toQString(spec.title));
    // Showing paints the whole face; the next request repaints what changed since.
    if (spec.face) {
        const int side = qt::toDevice(spec.size, qt::surfaceScale(spec.face));
        takeChanges(qt::surfaceImage(spec.face), w->lastPainted, side, side);
    }
    // A utility window of the program, over its other windows, with no
    // button of its own in the task bar. It stays unowned by the main
    // window, as window managers minimise owned windows with their owner,
    // and the minutes are to be seen while the sheet is minimised.
    w->winId();
    qt::keepOutOfTaskBar(w);
    w->show();
    b.timerWindow = w;
    return true;
}

bool closeTimerWindow(Point* pos) {
    auto& b = backend();
    TimerWidget* w = b.timerWindow.data();
    if (!w) return false;
    if (pos) *pos = {w->x(), w->y()};
    w->closingByProgram = true;
    w->close();
    b.timerWindow = nullptr;
    return true;
}

bool timerWindowOpen() { return backend().timerWindow != nullptr; }

void invalidateTimerWindow() {
    // The face changes once a minute while it is asked to repaint every
    // second; a translucent window costs the compositor a repaint, so only
    // the part of the face that changed (one digit, mostly) is painted again.
    auto* w = backend().timerWindow.data();
    if (!w || !w->face) return;
    const double scale = qt::surfaceScale(w->face);
    QRect changed = takeChanges(qt::surfaceImage(w->face), w->lastPainted, qt::toDevice(w->width(), scale),
                                qt::toDevice(w->height(), scale));
    if (changed.isEmpty()) return;
    if (scale != 1.0) {
        // The window's pixels that show the changed device pixels.
        changed = QRectF(changed.x() / scale, changed.y() / scale, changed.width() / scale, changed.height() / scale)
                      .toAlignedRect()
                      .adjusted(-1, -1, 1, 1);
    }
    w->update(changed);
}

std::string timerWindowTitle() {
    auto* w = backend().timerWindow.data();
    return w ? qt::fromQString(w->windowTitle()) : std::string();
}

}  // namespace plat
