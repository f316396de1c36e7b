// SPDX-License-Identifier: GPL-3.0-or-later
#include <QGuiApplication>
#include <QInputMethod>
#include <QPainter>
#include <cmath>

#include "platform/qt/qt_state.h"
#include "platform/qt/widgets_qt.h"
#include "platform/testing.h"
#include "platform/window.h"

using plat::qt::backend;

CaretWidget::CaretWidget(QWidget* parent, int w, int h) : QWidget(parent) {
    resize(w, h);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    face = plat::qt::picture(101);
    blink.setInterval(530);
    connect(&blink, &QTimer::timeout, this, [this] {
        // Like the desktop's text fields, the caret stops blinking and stays
        // shown after a while without input: a sheet left open all day
        // should cost nothing while it waits.
        phase = --blinksLeft > 0 ? !phase : true;
        if (blinksLeft <= 0) blink.stop();
        update();
    });
}

void CaretWidget::wake() {
    blinksLeft = 20;  // ten seconds
    phase = true;
    if (hideCount == 0) blink.start();
    update();
}

// The widget itself stays shown: showing a child widget under the mouse
// makes Qt ask the X server where the pointer is and wait for the answer,
// and the editor shows the caret again after every typed character. A
// hidden caret paints nothing, so the sheet shows through.
void CaretWidget::updateVisibility() {
    if (hideCount == 0) {
        wake();
        return;
    }
    blink.stop();
    update();
}

// The caret inverts what lies under it by its picture's bits, so the
// letters it stands on stay readable: the sheet's pixels there, exclusive-or
// the picture, at the device's resolution.
void CaretWidget::paintEvent(QPaintEvent*) {
    if (!made || hideCount != 0 || !phase) return;
    QPainter p(this);
    auto& b = backend();
    const plat::Surface* sheet = b.shownSurface;
    if (!sheet) {
        if (!face.isNull()) p.drawImage(rect(), face);
        else p.fillRect(rect(), QColor(70, 90, 120));
        return;
    }
    const double scale = plat::qt::surfaceScale(sheet);
    const auto dev = [scale](int v) { return plat::qt::toDevice(v, scale); };
    const QRect r = sheetRect;
    const QRect under(dev(r.left()), dev(r.top()), dev(r.left() + r.width()) - dev(r.left()),
                      dev(r.top() + r.height()) - dev(r.top()));
    QImage pixels = plat::qt::surfaceImage(sheet).copy(under).convertToFormat(QImage::Format_RGB32);
    QImage bits = face.isNull() ? QImage() : face.convertToFormat(QImage::Format_RGB32);
    if (!bits.isNull() && bits.size() != pixels.size())
        bits = bits.scaled(pixels.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < pixels.height(); ++y) {
        auto* px = reinterpret_cast<quint32*>(pixels.scanLine(y));
        const auto* fx = bits.isNull() ? nullptr : reinterpret_cast<const quint32*>(bits.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) px[x] ^= (fx ? fx[x] : 0xFFFFFFu) & 0xFFFFFFu;
    }
    // The sheet's pixels map one to one onto the window's where the scales
    // agree; elsewhere they are scaled to the caret's place.
    const double zoom = b.zoom;
    const QRectF place(r.left() * zoom - x(), r.top() * zoom - y(), r.width() * zoom, r.height() * zoom);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(place, pixels);
}

namespace plat::qt {

void makeCaretWidget() {
    auto& b = backend();
    // A caret of a window that is going (deleted later) is not this one's.
    if (!b.main || (b.caret && b.caret->parentWidget() == b.main)) return;
    b.caret = new CaretWidget(b.main, 1, 1);
    b.caret->show();
}

void placeCaret() {
    CaretWidget* c = backend().caret.data();
    if (!c) return;
    const double zoom = backend().zoom;
    const QRect r = c->sheetRect;
    // Every window pixel the caret's sheet pixels touch.
    const QRect shown(QPoint(int(std::floor(r.left() * zoom)), int(std::floor(r.top() * zoom))),
                      QPoint(int(std::ceil((r.left() + r.width()) * zoom)) - 1,
                             int(std::ceil((r.top() + r.height()) * zoom)) - 1));
    c->setGeometry(shown);
}

}  // namespace plat::qt

namespace plat {

namespace {
// The caret that exists, if one does.
CaretWidget* madeCaret() {
    CaretWidget* c = backend().caret.data();
    return c && c->made ? c : nullptr;
}
}  // namespace

void createCaret(int width, int height) {
    auto& b = backend();
    if (!b.main) return;
    qt::makeCaretWidget();
    CaretWidget* c = b.caret.data();
    c->sheetRect.setSize(QSize(width, height));
    qt::placeCaret();
    c->made = true;
    c->hideCount = 1;
    c->updateVisibility();
}

void destroyCaret() {
    if (CaretWidget* c = madeCaret()) {
        c->hideCount = 1;
        c->updateVisibility();
        c->made = false;
    }
}

void showCaret() {
    if (CaretWidget* c = madeCaret()) {
        c->hideCount = 0;
        c->updateVisibility();
    }
}

void hideCaret() {
    if (CaretWidget* c = madeCaret()) {
        c->hideCount = 1;
        c->updateVisibility();
    }
}

void setCaretPos(int x, int y) {
    if (CaretWidget* c = madeCaret()) {
        c->sheetRect.moveTopLeft(QPoint(x, y));
        qt::placeCaret();
        c->wake();
        // An input method's candidate window follows the caret.
        if (c->parentWidget() && c->parentWidget()->hasFocus())
            QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
    }
}

bool caretVisible() {
    CaretWidget* c = madeCaret();
    return c && c->hideCount == 0;
}

Point caretPos() {
    CaretWidget* c = madeCaret();
    return c ? Point{c->sheetRect.x(), c->sheetRect.y()} : Point{-1, -1};
}

}  // namespace plat
