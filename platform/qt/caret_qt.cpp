#include <QGuiApplication>
#include <QInputMethod>
#include <QPainter>

#include "platform/qt/qt_state.h"
#include "platform/qt/widgets_qt.h"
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

void CaretWidget::paintEvent(QPaintEvent*) {
    if (!made || hideCount != 0 || !phase) return;
    QPainter p(this);
    if (!face.isNull()) p.drawImage(0, 0, face);
    else p.fillRect(rect(), QColor(70, 90, 120));
}

namespace plat::qt {

void makeCaretWidget() {
    auto& b = backend();
    // A caret of a window that is going (deleted later) is not this one's.
    if (!b.main || (b.caret && b.caret->parentWidget() == b.main)) return;
    b.caret = new CaretWidget(b.main, 1, 1);
    b.caret->show();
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
    c->resize(width, height);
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
        c->move(x, y);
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
    return c ? Point{c->x(), c->y()} : Point{-1, -1};
}

}  // namespace plat
