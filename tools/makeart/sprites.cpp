// SPDX-License-Identifier: GPL-3.0-or-later
// Small pictures: caret, seven-segment digits, score marks, blinking marker
// and the percentage bar.

#include "art.h"
#include "common.h"
#include "motifs.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <functional>

namespace art {

namespace {

// Paints the small interface pictures and saves each under a fixed number. Simple ones are
// gradient fills; the digit strip is assembled from cells that combine segment paths with a
// blurred glow, and the score marks are drawn as vectors, then split into a colour half and a mask
// half. Score marks and blinking marker are rendered anew at scales 1 to 3, the others once. The
// position of a cell, column or half within its picture carries its meaning, so reordering the
// drawing calls' offsets changes what a picture stands for.
void caret(const QString &resources)
{
    QImage img = canvas(6, 18, Qt::white);
    QPainter p(&img);
    QLinearGradient g(0, 0, 6, 0);
    g.setColorAt(0, QColor(78, 96, 124));
    g.setColorAt(0.45, QColor(120, 140, 170));
    g.setColorAt(1, QColor(70, 86, 112));
    p.fillRect(img.rect(), g);
    // Painting has to finish before the image is read for saving.
    p.end();
    savePicture(img, picturePath(resources, 101));
}

// ---- Seven-segment strip -------------------------------------------------

constexpr int kCell = 28;
constexpr int kCellHeight = 56;

// Each value is the bit number in the digit masks, so the order matters: 0b0000110 has bits 1 and
// 2 set, lighting B and C for the digit 1.
enum Segment { A, B, C, D, E, F, G };

// Segments lit for each digit, a..g.
constexpr std::array<unsigned, 10> kDigitSegments = {
    0b0111111, 0b0000110, 0b1011011, 0b1001111, 0b1100110,
    0b1101101, 0b1111101, 0b0000111, 0b1111111, 0b1101111,
};

// A bevelled bar between two points, with a small gap at each end so
// neighbouring segments read as separate pieces.
QPainterPath segmentBar(QPointF from, QPointF to, double thick)
{
    const double half = thick / 2, gap = 0.9;
    QPainterPath path;
    // Exact comparison works because segmentPath builds both ends from the same coordinate. The
    // first point must be the left or upper one, or the gaps would lengthen the bar. From 7 to 21
    // with thickness 6, the tips lie at 7.9 and 20.1 and the flat edges run from 10.9 to 17.1.
    if (from.y() == to.y()) {
        const double x0 = from.x() + gap, x1 = to.x() - gap, y = from.y();
        path.moveTo(x0, y);
        path.lineTo(x0 + half, y - half);
        path.lineTo(x1 - half, y - half);
        path.lineTo(x1, y);
        path.lineTo(x1 - half, y + half);
        path.lineTo(x0 + half, y + half);
    } else {
        const double y0 = from.y() + gap, y1 = to.y() - gap, x = from.x();
        path.moveTo(x, y0);
        path.lineTo(x + half, y0 + half);
        path.lineTo(x + half, y1 - half);
        path.lineTo(x, y1);
        path.lineTo(x - half, y1 - half);
        path.lineTo(x - half, y0 + half);
    }
    path.closeSubpath();
    return path;
}

QPainterPath segmentPath(int segment)
{
    const double thick = 6.0;
    // Centre lines of the bars, half a thickness in from the digit's outer edges: 7 and 21 across,
    // 8 and 48 down.
    const double l = 4 + thick / 2, r = 24 - thick / 2;
    const double t = 5 + thick / 2, m = 28, b = 51 - thick / 2;
    const QPointF tl(l, t), tr(r, t), ml(l, m), mr(r, m), bl(l, b), br(r, b);
    QPainterPath path;
    switch (segment) {
    case A: path = segmentBar(tl, tr, thick); break;
    case B: path = segmentBar(tr, mr, thick); break;
    case C: path = segmentBar(mr, br, thick); break;
    case D: path = segmentBar(bl, br, thick); break;
    case E: path = segmentBar(ml, bl, thick); break;
    case F: path = segmentBar(tl, ml, thick); break;
    default: path = segmentBar(ml, mr, thick); break;
    }
    // A slight forward lean, like a real LED display.
    QTransform lean;
    // Transforms apply to points in reverse order of these calls: move the middle row to zero,
    // shear, move back. Row 28 therefore stays put, while row 8 shifts 1.2 px right and row 48
    // shifts 1.2 px left.
    lean.translate(0, m);
    lean.shear(-0.06, 0);
    lean.translate(0, -m);
    return lean.map(path);
}

// Bit s of lit switches segment s on; 0 gives a cell with all seven dark. Layers go background,
// glow, then sharp segments.
QImage digitCell(unsigned lit)
{
    QImage cell = canvas(kCell, kCellHeight, Qt::black);
    {
        QPainter p(&cell);
        QLinearGradient bg(0, 0, 0, kCellHeight);
        bg.setColorAt(0, QColor(34, 27, 25));
        bg.setColorAt(1, QColor(14, 11, 10));
        p.fillRect(cell.rect(), bg);
    }
    QImage glow = transparentCanvas(kCell, kCellHeight);
    {
        QPainter p(&glow);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 70, 20));
        for (int s = A; s <= G; ++s)
            if (lit & (1u << s))
                p.drawPath(segmentPath(s));
    }
    // The painter on glow is closed by the block above, before the blur reads the image.
    glow = boxBlur(glow, 2, 3);

    QPainter p(&cell);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(0.9);
    // Adding the halo brightens the background instead of covering it.
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    p.drawImage(0, 0, glow);
    p.setOpacity(1);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(Qt::NoPen);
    for (int s = A; s <= G; ++s) {
        if (lit & (1u << s)) {
            // Spans the cell, not the single bar, so the colour runs on smoothly from the top
            // segment to the bottom one.
            QLinearGradient g(0, 4, 0, 52);
            g.setColorAt(0, QColor(255, 132, 72));
            g.setColorAt(0.5, QColor(255, 112, 52));
            g.setColorAt(1, QColor(240, 70, 30));
            p.setBrush(g);
        } else {
            // Unlit bars are opaque and come after the glow, so they hide the halo inside their
            // shape.
            p.setBrush(QColor(54, 31, 27));
        }
        p.drawPath(segmentPath(s));
    }
    return cell;
}

void sevenSegments(const QString &resources)
{
    QImage strip = canvas(kCell * 12, kCellHeight, Qt::black);
    QPainter p(&strip);
    // Cells 0 to 9 hold the digits; 10 and 11 are both blank, with all segments dark.
    for (int d = 0; d < 12; ++d)
        p.drawImage(d * kCell, 0, digitCell(d < 10 ? kDigitSegments[d] : 0));
    p.end();
    savePicture(strip, picturePath(resources, 102));
}

// ---- Score marks -----------------------------------------------------------

constexpr int kMark = 28;
// Edge pixels of a mark are mixed with a typical paper tone, since the mark
// replaces the paper completely inside its mask.
const QColor kPaperTone(249, 246, 232);

// Fills one column of the sheet: colours in the upper half, mask in the lower. The callback draws
// in a 28 by 28 space at any scale, and whatever leaves that square is cut off.
void placeMark(QImage &sheet, int column, int scale, const std::function<void(QPainter &)> &draw)
{
    const int side = kMark * scale;
    QImage shape = transparentCanvas(side, side);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        if (scale > 1)
            p.scale(scale, scale);
        draw(p);
    }
    const int x0 = column * side;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const QRgb px = shape.pixel(x, y); // premultiplied
            const double a = qAlpha(px) / 255.0;
            // The mask has no partial coverage, so soft edge pixels are either kept and mixed with
            // the paper tone or dropped. Colours are already multiplied by alpha, so only the
            // paper's share is weighted: kMarkGreen at alpha 128 gives a red of 14 + 124 = 138.
            const bool inside = a >= 0.35;
            QRgb sprite = qRgb(0, 0, 0);
            if (inside)
                sprite = qRgb(clampByte(qRed(px) + kPaperTone.red() * (1 - a)),
                              clampByte(qGreen(px) + kPaperTone.green() * (1 - a)),
                              clampByte(qBlue(px) + kPaperTone.blue() * (1 - a)));
            // A pure black sprite pixel would vanish under the OR, so keep ink off zero.
            if (inside && sprite == qRgb(0, 0, 0))
                sprite = qRgb(1, 1, 1);
            sheet.setPixel(x0 + x, y, sprite);
            // Outside the mark the sprite is black and the mask white, the values that leave a
            // background unchanged under OR and AND.
            sheet.setPixel(x0 + x, y + side, inside ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    }
}

// Drawn once per scale: the plain picture and the copies for dense screens.
void scoreMarks(const QString &resources)
{
    for (int scale = 1; scale <= 3; ++scale) {
        // Five columns and two halves: 140 by 56 px at scale 1, 420 by 168 at scale 3.
        QImage sheet = canvas(kMark * 5 * scale, kMark * 2 * scale, Qt::black);
        placeMark(sheet, 0, scale, [](QPainter &p) { drawPencil(p, QRectF(1, 10, 26, 8)); });
        placeMark(sheet, 1, scale, [](QPainter &p) { drawTomato(p, QRectF(4, 3, 20, 21), true); });
        placeMark(sheet, 2, scale, [](QPainter &p) { drawApostrophe(p, QRectF(6, 3, 16, 22), kMarkGreen); });
        placeMark(sheet, 3, scale, [](QPainter &p) { drawTick(p, QRectF(5, 6, 18, 16), kMarkGreen, 3.4); });
        placeMark(sheet, 4, scale, [](QPainter &p) { drawDash(p, QRectF(6, 11, 16, 6), kMarkGreen, 3.6); });
        savePicture(sheet, picturePath(resources, 106, scale));
    }
}

// ---- Blinking marker and bar -------------------------------------------------

void fillLamp(QPainter &p, const QRect &r, const QColor &c)
{
    // QRect::right() is the last pixel inside, so one is added to reach the true edge: 7 for a
    // lamp 7 wide starting at 0.
    QLinearGradient g(r.left(), 0, r.right() + 1, 0);
    g.setColorAt(0, c.darker(135));
    g.setColorAt(0.4, c.lighter(118));
    g.setColorAt(1, c.darker(150));
    p.fillRect(r, g);
}

void blinkMarker(const QString &resources)
{
    for (int scale = 1; scale <= 3; ++scale) {
        QImage img = canvas(7 * scale, 42 * scale, Qt::black);
        QPainter p(&img);
        // Two states stacked in one picture: dark lamp in the upper half, bright lamp in the
        // lower.
        fillLamp(p, QRect(0, 0, 7 * scale, 21 * scale), QColor(22, 96, 44));
        fillLamp(p, QRect(0, 21 * scale, 7 * scale, 21 * scale), QColor(64, 214, 92));
        p.end();
        savePicture(img, picturePath(resources, 115, scale));
    }
}

void percentBar(const QString &resources)
{
    QImage img = canvas(200, 5, Qt::black);
    QPainter p(&img);
    auto half = [&](int x, const QColor &c) {
        QLinearGradient g(0, 0, 0, 5);
        g.setColorAt(0, c.lighter(125));
        g.setColorAt(0.5, c);
        g.setColorAt(1, c.darker(125));
        p.fillRect(QRect(x, 0, 100, 5), g);
    };
    // Red fills columns 0 to 99 and green 100 to 199, meeting without a blend.
    half(0, QColor(206, 52, 42));
    half(100, QColor(58, 160, 72));
    p.end();
    savePicture(img, picturePath(resources, 118));
}

} // namespace

void makeSprites(const QString &resources)
{
    // These calls share no state and write different files, so their order is free.
    caret(resources);
    sevenSegments(resources);
    scoreMarks(resources);
    blinkMarker(resources);
    percentBar(resources);
}

} // namespace art
