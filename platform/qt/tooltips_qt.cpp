// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFontMetrics>
#include <QHelpEvent>
#include <QToolTip>
#include <cmath>

#include "platform/qt/qt_state.h"
#include "platform/qt/widgets_qt.h"
#include "platform/window.h"

using plat::Event;
using plat::EventKind;
using plat::qt::backend;
using plat::qt::dispatch;

// The buttons of the sheet explain themselves with the texts the program
// gave for their areas.
void MainWidget::showTip(QHelpEvent* he) {
    // The areas are the sheet's; the window may show it zoomed.
    const double zoom = backend().zoom;
    // The pixel's centre is mapped back to the sheet: at zoom 1.5, window x 4 gives 4.5 / 1.5 = 3.
    const QPoint at = zoom == 1.0 ? he->pos()
                                  : QPoint(int(std::floor((he->pos().x() + 0.5) / zoom)),
                                           int(std::floor((he->pos().y() + 0.5) / zoom)));
    // Where areas overlap, the one added first wins.
    for (const auto& t : tips) {
        if (t.rect.contains(at)) {
            // Qt hides the tip once the pointer leaves this rectangle, so it is given in window
            // pixels, rounded outwards.
            const QRect shown = zoom == 1.0 ? t.rect
                                            : QRectF(t.rect.x() * zoom, t.rect.y() * zoom, t.rect.width() * zoom,
                                                     t.rect.height() * zoom)
                                                  .toAlignedRect();
            QToolTip::showText(he->globalPos(), t.text, this, shown);
            return;
        }
    }
    QToolTip::hideText();
    he->ignore();
}

// The timer window's tip is asked for each time: it tells the time left.
void TimerWidget::showTip(QHelpEvent* he) {
    std::string text = dispatch(Event{EventKind::TimerWindowTip});
    QString tip = plat::qt::toQString(text);
    // wrapToWidth breaks only at newlines and blanks, so other separators become those first.
    tip.replace('\r', '\n').replace('\t', ' ');
    QToolTip::showText(he->globalPos(), plat::qt::wrapToWidth(tip, QFontMetrics(QToolTip::font()), TipWidth), this);
}

namespace plat::qt {

QString wrapToWidth(const QString& text, const QFontMetrics& fm, int width) {
    QStringList out;
    for (const QString& line : text.split('\n')) {
        QString current;
        // A flag, not a test for empty text, so that a leading blank, which splits off an empty
        // word, is kept.
        bool first = true;
        for (const QString& word : line.split(' ')) {
            QString longer = first ? word : current + ' ' + word;
            // With width 150, a blank of 5 and words of 80, 60 and 40, the first two make 145 and
            // stay together; the third would make 190 and starts a new line.
            if (!first && fm.horizontalAdvance(longer) > width) {
                out << current;
                current = word;
            } else {
                current = longer;
            }
            first = false;
        }
        out << current;
    }
    return out.join('\n');
}

}  // namespace plat::qt

namespace plat {

bool addTooltip(int id, const Rect& r, const std::string& text) {
    auto* w = backend().main.data();
    if (!w) return false;
    // QRect includes both corner points while right and bottom lie just outside the area, hence
    // the minus one: left 10 and right 30 cover 10 to 29.
    w->tips.push_back({id, QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)), qt::toQString(text)});
    return true;
}

}  // namespace plat
