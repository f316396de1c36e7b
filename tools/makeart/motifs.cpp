// SPDX-License-Identifier: GPL-3.0-or-later
#include "motifs.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace art {

namespace {

// Draws five vector motifs through the caller's QPainter, each laid out in fractions of a box, so
// the same shape comes out at any size. The tomato is the composite one: tomatoBody and calyx only
// build paths, and drawTomato paints them back to front with gradients. Nothing is kept between
// calls, and each drawing function wraps its work in save and restore, so the caller's pen, brush
// and render hints survive. Widths passed in are in the painter's units, not fractions of the box.
QPainterPath tomatoBody(const QRectF &r)
{
    // A slightly squashed circle with shallow lobes, like a real tomato
    // seen from the side; the dip at the top is where the calyx sits.
    QPainterPath path;
    const QPointF c = r.center();
    const int steps = 120;
    for (int i = 0; i <= steps; ++i) {
        const double t = 2 * std::numbers::pi * i / steps;
        const double lobes = 1.0 + 0.025 * std::cos(5 * t);
        const double dip = 1.0 - 0.07 * std::exp(-std::pow((t - 1.5 * std::numbers::pi) / 0.45, 2));
        const QPointF pt(c.x() + r.width() / 2 * std::cos(t) * lobes,
                         c.y() + r.height() / 2 * std::sin(t) * lobes * dip);
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

QPainterPath calyx(const QPointF &top, double size, int leaves)
{
    // Pointed leaves fanning out from the stem, flattened onto the fruit.
    QPainterPath path;
    for (int i = 0; i < leaves; ++i) {
        // The first leaf points almost straight up: -90 degrees plus 0.3 rad is about -73, with y
        // growing downward. Five leaves then follow at steps of 72 degrees.
        const double a = std::numbers::pi * (-0.5 + 2.0 * i / leaves) + 0.3;
        const double len = size * (i % 2 ? 0.85 : 1.0);
        const QPointF tip(top.x() + std::cos(a) * len, top.y() + std::sin(a) * len * 0.45);
        const double side = size * 0.16;
        // Perpendicular to the leaf, squashed by the same 0.45 as the tip so that width and length
        // flatten together.
        const QPointF n(-std::sin(a) * side, std::cos(a) * side * 0.45);
        QPainterPath leaf;
        leaf.moveTo(top + n);
        leaf.quadTo((top + tip) / 2 + n * 1.3, tip);
        leaf.quadTo((top + tip) / 2 - n * 1.3, top - n);
        leaf.closeSubpath();
        // Merged, not appended: the default odd-even fill would leave holes where leaves overlap
        // near the stem.
        path = path.united(leaf);
    }
    return path;
}

} // namespace

// The box includes the stem: the body takes the lower 84%, and the stem rises to about 5% below
// the box top. Passing small drops the outlines and uses five leaves in place of six.
void drawTomato(QPainter &p, const QRectF &box, bool small)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double w = box.width(), h = box.height();
    const QRectF body(box.left(), box.top() + h * 0.16, w, h * 0.84);

    QRadialGradient shade(body.left() + w * 0.36, body.top() + body.height() * 0.34, w * 0.72);
    shade.setColorAt(0.0, QColor(246, 96, 70));
    shade.setColorAt(0.45, kTomatoRed);
    shade.setColorAt(1.0, QColor(140, 18, 16));
    p.setPen(small ? Qt::NoPen : QPen(QColor(120, 16, 14, 160), std::max(0.6, w / 80)));
    p.setBrush(shade);
    p.drawPath(tomatoBody(body));

    // The width is in the painter's units, so a scaled painter does not change this choice: a
    // small tomato 20 wide keeps its highlight, one 12 wide goes without.
    if (!small || w >= 14) {
        // Soft highlight so the fruit reads as round.
        QRadialGradient gloss(body.left() + w * 0.3, body.top() + body.height() * 0.3, w * 0.16);
        gloss.setColorAt(0, QColor(255, 255, 255, 170));
        gloss.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(gloss);
        p.drawEllipse(QPointF(body.left() + w * 0.3, body.top() + body.height() * 0.3), w * 0.16, w * 0.12);
    }

    // The dip in the body outline lies about 3% of h below the body's top, so 5% puts the centre
    // of the leaves just inside the fruit.
    const QPointF top(box.center().x(), body.top() + h * 0.05);
    QLinearGradient leafShade(top.x(), top.y() - h * 0.1, top.x(), top.y() + h * 0.15);
    leafShade.setColorAt(0, QColor(96, 170, 64));
    leafShade.setColorAt(1, QColor(38, 110, 40));
    p.setBrush(leafShade);
    p.setPen(small ? Qt::NoPen : QPen(QColor(24, 80, 28, 150), std::max(0.5, w / 120)));
    p.drawPath(calyx(top, w * 0.3, small ? 5 : 6));

    // Stem.
    QPainterPath stem;
    stem.moveTo(top + QPointF(-w * 0.03, h * 0.01));
    stem.quadTo(top + QPointF(-w * 0.02, -h * 0.1), top + QPointF(w * 0.05, -h * 0.16));
    stem.lineTo(top + QPointF(w * 0.08, -h * 0.13));
    stem.quadTo(top + QPointF(w * 0.03, -h * 0.08), top + QPointF(w * 0.035, h * 0.01));
    stem.closeSubpath();
    // The pen is still the one set for the leaves, so the stem gets their outline, or none when
    // small.
    p.setBrush(QColor(52, 112, 40));
    p.drawPath(stem);
    p.restore();
}

// The stroke spills half its width beyond the path, whose long arm ends at 94% across and 10%
// down, so a thick tick can reach slightly past the box.
void drawTick(QPainter &p, const QRectF &box, const QColor &c, double width)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const double w = box.width(), h = box.height();
    path.moveTo(box.left() + w * 0.08, box.top() + h * 0.55);
    path.lineTo(box.left() + w * 0.38, box.top() + h * 0.85);
    path.quadTo(box.left() + w * 0.55, box.top() + h * 0.4, box.left() + w * 0.94, box.top() + h * 0.1);
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

// Size follows the box width alone, through r; the height only places the head. In a box 16 wide,
// r is 3.2 and the tail ends 10.56 below the head's centre.
void drawApostrophe(QPainter &p, const QRectF &box, const QColor &c)
{
    // A teardrop whose tail curls down-left, the way a pen writes ’.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double w = box.width(), h = box.height();
    const QPointF head(box.left() + w * 0.56, box.top() + h * 0.26);
    const double r = w * 0.2;
    QPainterPath path;
    path.addEllipse(head, r, r);
    QPainterPath tail;
    tail.moveTo(head + QPointF(r * 0.98, r * 0.2));
    tail.cubicTo(head + QPointF(r * 1.1, r * 1.6), head + QPointF(r * 0.2, r * 2.6),
                 head + QPointF(-r * 1.0, r * 3.3));
    tail.cubicTo(head + QPointF(-r * 0.1, r * 2.3), head + QPointF(r * 0.1, r * 1.7),
                 head + QPointF(-r * 0.3, r * 0.9));
    tail.closeSubpath();
    path = path.united(tail);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
    p.restore();
}

// Round caps add half the thickness at each end, so the line is pulled in by as much: in a box
// from 6 to 22 with thickness 3.6 it runs from 7.8 to 20.2. The box must be wider than the
// thickness, or the ends cross over.
void drawDash(QPainter &p, const QRectF &box, const QColor &c, double thickness)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, thickness, Qt::SolidLine, Qt::RoundCap));
    const double y = box.center().y();
    p.drawLine(QPointF(box.left() + thickness / 2, y), QPointF(box.right() - thickness / 2, y));
    p.restore();
}

void drawPencil(QPainter &p, const QRectF &box)
{
    // Lying horizontally, tip to the right, so it points at the text line.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double h = box.height(), w = box.width();
    const double top = box.center().y() - h / 2, bottom = top + h, mid = box.center().y();
    const double eraserEnd = box.left() + w * 0.14;
    const double ferruleEnd = box.left() + w * 0.25;
    const double woodStart = box.left() + w * 0.72;
    const double leadStart = box.left() + w * 0.88;

    QLinearGradient eraser(0, top, 0, bottom);
    eraser.setColorAt(0, QColor(240, 150, 150));
    eraser.setColorAt(1, QColor(190, 96, 100));
    p.setPen(Qt::NoPen);
    p.setBrush(eraser);
    // The extra unit tucks the eraser under the ferrule, which therefore has to be painted after
    // it.
    p.drawRoundedRect(QRectF(box.left(), top, eraserEnd - box.left() + 1, h), h * 0.3, h * 0.3);

    QLinearGradient metal(0, top, 0, bottom);
    metal.setColorAt(0, QColor(224, 224, 216));
    metal.setColorAt(0.45, QColor(168, 166, 156));
    metal.setColorAt(1, QColor(110, 108, 100));
    p.setBrush(metal);
    p.drawRect(QRectF(eraserEnd, top, ferruleEnd - eraserEnd, h));

    QLinearGradient body(0, top, 0, bottom);
    body.setColorAt(0, QColor(255, 220, 96));
    body.setColorAt(0.5, QColor(236, 180, 40));
    body.setColorAt(1, QColor(176, 120, 20));
    p.setBrush(body);
    p.drawRect(QRectF(ferruleEnd, top, woodStart - ferruleEnd, h));

    QPainterPath wood;
    wood.moveTo(woodStart, top);
    wood.lineTo(box.right(), mid);
    wood.lineTo(woodStart, bottom);
    wood.closeSubpath();
    QLinearGradient woodShade(0, top, 0, bottom);
    woodShade.setColorAt(0, QColor(246, 214, 170));
    woodShade.setColorAt(1, QColor(196, 150, 104));
    p.setBrush(woodShade);
    p.drawPath(wood);

    // Share of the wood's taper used up where the lead begins: 0.16 / 0.28, about 0.57. Moving the
    // lead's corners in by that share puts them on the wood's slanted edges; with h of 8, they sit
    // 2.29 in from top and bottom.
    const double f = (leadStart - woodStart) / (box.right() - woodStart);
    QPainterPath lead;
    lead.moveTo(leadStart, top + (mid - top) * f);
    lead.lineTo(box.right(), mid);
    lead.lineTo(leadStart, bottom - (bottom - mid) * f);
    lead.closeSubpath();
    p.setBrush(QColor(54, 54, 60));
    p.drawPath(lead);
    p.restore();
}

} // namespace art
