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
    hide();
}

void CaretWidget::wake() {
    blinksLeft = 20;  // ten seconds
    phase = true;
    if (hideCount == 0) blink.start();
    update();
}

void CaretWidget::updateVisibility() {
    bool show = hideCount == 0;
    setVisible(show);
    if (show) wake();
    else blink.stop();
}

void CaretWidget::paintEvent(QPaintEvent*) {
    if (!phase) return;
    QPainter p(this);
    if (!face.isNull()) p.drawImage(0, 0, face);
    else p.fillRect(rect(), QColor(70, 90, 120));
}

namespace plat {

void createCaret(int width, int height) {
    auto& b = backend();
    if (!b.main) return;
    delete b.caret.data();
    b.caret = new CaretWidget(b.main, width, height);
}

void destroyCaret() {
    auto& b = backend();
    delete b.caret.data();
    b.caret = nullptr;
}

void showCaret() {
    if (auto* c = backend().caret.data()) {
        c->hideCount = 0;
        c->updateVisibility();
    }
}

void hideCaret() {
    if (auto* c = backend().caret.data()) {
        c->hideCount = 1;
        c->updateVisibility();
    }
}

void setCaretPos(int x, int y) {
    if (auto* c = backend().caret.data()) {
        c->move(x, y);
        c->wake();
    }
}

bool caretVisible() {
    auto* c = backend().caret.data();
    return c && c->hideCount == 0;
}

Point caretPos() {
    auto* c = backend().caret.data();
    return c ? Point{c->x(), c->y()} : Point{-1, -1};
}

}  // namespace plat
