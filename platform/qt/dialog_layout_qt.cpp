// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/dialog_layout_qt.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/qt/qt_state.h"
#include "platform/qt/widgets_qt.h"

namespace plat::qt {

QFont dialogFont(const dlg::Dialog& d) {
    QFont f;
    // Liberation Sans has the widths of Arial, and comes close to the
    // desktop's small sans dialog face.
    f.setFamilies({QString::fromLatin1(d.font), QStringLiteral("Liberation Sans")});
    // Points become whole pixels at the screen's logical dpi, rounded as the
    // desktop rounds them: 8 points are 11 pixels at 96 dpi, 13 at 120.
    QScreen* s = QGuiApplication::primaryScreen();
    double dpi = s ? s->logicalDotsPerInchY() : 96.0;
    f.setPixelSize(qMax(1, qRound(d.points * dpi / 72.0)));
    return f;
}

DialogUnits unitsOf(const QFont& f) {
    QFontMetrics fm(f);
    // The desktop's rule: the mean advance of the 52 letters, rounded.
    int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(letters / 26 + 1) / 2, fm.height()};
}

QRect toPixels(const DialogUnits& u, int x, int y, int w, int h) {
    int left = dlg::unitsToPixelsX(x, u.avgCharWidth), top = dlg::unitsToPixelsY(y, u.charHeight);
    int right = dlg::unitsToPixelsX(x + w, u.avgCharWidth), bottom = dlg::unitsToPixelsY(y + h, u.charHeight);
    return QRect(left, top, right - left, bottom - top);
}

void keepOnScreen(QWidget* w) {
    QRect frame = w->frameGeometry();
    // Before the window is shown its frame is not known yet: count the size alone.
    if (frame.width() < w->width() || frame.height() < w->height()) frame.setSize(w->size());
    QScreen* s = QGuiApplication::screenAt(frame.center());
    if (!s) s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    QRect avail = s->availableGeometry();
    QPoint p = frame.topLeft();
    p.setX(qMax(avail.left(), qMin(p.x(), avail.right() + 1 - frame.width())));
    p.setY(qMax(avail.top(), qMin(p.y(), avail.bottom() + 1 - frame.height())));
    if (p != frame.topLeft()) w->move(p);
}

void placeOverOwner(QWidget* w, const dlg::Dialog& d, const DialogUnits& u, QWidget* owner) {
    if (!owner) owner = backend().main.data();
    QPoint origin = owner ? owner->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    QPoint p = origin + toPixels(u, d.x, d.y, 0, 0).topLeft();
    w->move(p);
    keepOnScreen(w);
}

}  // namespace plat::qt
