// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// Drawings that appear in several pictures (score marks, buttons, icon,
// About box), so that a tomato looks like the same tomato everywhere.
namespace art {

inline const QColor kInk(17, 0, 0);
inline const QColor kMarkGreen(28, 128, 58);
inline const QColor kTomatoRed(214, 42, 32);

void drawTomato(QPainter &p, const QRectF &box, bool small = false);
void drawTick(QPainter &p, const QRectF &box, const QColor &c, double width);
void drawApostrophe(QPainter &p, const QRectF &box, const QColor &c);
void drawDash(QPainter &p, const QRectF &box, const QColor &c, double thickness);
void drawPencil(QPainter &p, const QRectF &box);

} // namespace art
