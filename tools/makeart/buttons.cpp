// SPDX-License-Identifier: GPL-3.0-or-later
// Window button faces: normal face on top, pressed face below, 20 x 20 each.

#include "art.h"
#include "common.h"
#include "motifs.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace art {

namespace {

using Glyph = std::function<void(QPainter &)>;

// Side of a face in plain pixels, before scaling. The glyphs below use coordinates written out for
// a box of 20, so they do not follow a change here.
constexpr int kFace = 20;
// Button corners show this tone; it sits between the skins' paper colours.
const QColor kPaperTone(247, 246, 236);
const QColor kGlyphGrey(58, 58, 66);

// The ends of the vertical gradient and the outline for the normal face. The pressed face is
// derived from the same three by swapping and darkening them.
struct FaceColours {
    QColor top, bottom, border;
};

const FaceColours kLightFace{QColor(255, 255, 252), QColor(222, 220, 210), QColor(150, 146, 134)};
const FaceColours kBlueFace{QColor(112, 164, 230), QColor(38, 92, 178), QColor(30, 66, 132)};

// top moves the origin to the face's half of the picture, so body and glyph are drawn as if at 0.
// The save and restore keep that shift, and the pen and brush a glyph leaves behind, from reaching
// the next face.
void drawFace(QPainter &p, int top, bool pressed, const FaceColours &c, const Glyph &glyph)
{
    p.save();
    p.translate(0, top);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the outline on whole pixels at scale 1: it covers pixels 0 and 19.
    const QRectF body(0.5, 0.5, kFace - 1, kFace - 1);
    QLinearGradient fill(0, 0, 0, kFace);
    // Pressed: darker and lit from below, as if the face sank into the paper.
    fill.setColorAt(0, pressed ? c.bottom.darker(125) : c.top);
    fill.setColorAt(1, pressed ? c.top.darker(112) : c.bottom);
    // darker() takes a percentage: 125 divides the brightness by 1.25, so a value of 150 becomes
    // 120.
    p.setPen(QPen(pressed ? c.border.darker(125) : c.border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(body, 4, 4);

    // Bevel: a light edge on the lit side, a dark one on the other.
    const QColor light(255, 255, 255, pressed ? 90 : 200), dark(0, 0, 0, pressed ? 95 : 30);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(pressed ? dark : light, 1));
    // At 1.5 the bevel lies directly inside the outline, and it stops 3.5 short of the ends to
    // stay clear of the rounded corners.
    p.drawLine(QPointF(3.5, 1.5), QPointF(kFace - 3.5, 1.5));
    p.drawLine(QPointF(1.5, 3.5), QPointF(1.5, kFace - 3.5));
    p.setPen(QPen(pressed ? light : dark, 1));
    p.drawLine(QPointF(3.5, kFace - 1.5), QPointF(kFace - 3.5, kFace - 1.5));
    p.drawLine(QPointF(kFace - 1.5, 3.5), QPointF(kFace - 1.5, kFace - 3.5));

    if (pressed) {
        // A second, softer line deepens the inner shadow of a pushed face.
        p.setPen(QPen(QColor(0, 0, 0, 35), 1));
        p.drawLine(QPointF(3.5, 2.5), QPointF(kFace - 3.5, 2.5));
        p.drawLine(QPointF(2.5, 3.5), QPointF(2.5, kFace - 3.5));
        // Only the glyph is still to be drawn, so it alone moves down and right with the push.
        p.translate(1, 1);
    }
    glyph(p);
    p.restore();
}

// Drawn once per scale: the plain picture and the copies for dense screens.
void saveButton(const QString &resources, int id, int width, const FaceColours &colours, const Glyph &glyph)
{
    for (int scale = 1; scale <= 3; ++scale) {
        // The face is always 20 wide and starts at the left, so a width of 22 leaves two columns
        // of paper tone on its right.
        QImage img = canvas(width * scale, 2 * kFace * scale, kPaperTone);
        QPainter p(&img);
        if (scale > 1)
            p.scale(scale, scale);
        drawFace(p, 0, false, colours, glyph);
        drawFace(p, kFace, true, colours, glyph);
        // Ends the painting before the image is saved; the next scale gets a fresh image and
        // painter.
        p.end();
        savePicture(img, picturePath(resources, id, scale));
    }
}

void questionMark(QPainter &p)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setBold(true);
    f.setPixelSize(16);
    p.setFont(f);
    // A dark, translucent copy goes down first, half a pixel lower and to the right, and the white
    // one covers most of it, which lifts the sign off the blue.
    p.setPen(QColor(0, 30, 80, 90));
    p.drawText(QRectF(0.5, 1.5, kFace, kFace), Qt::AlignCenter, QStringLiteral("?"));
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 1, kFace, kFace), Qt::AlignCenter, QStringLiteral("?"));
}

void chevron(QPainter &p, bool right)
{
    QPainterPath path;
    // The two directions mirror each other about x = 10: the tip moves from 13 to 7 and the back
    // from 8 to 12.
    const double tip = right ? 13 : 7, back = right ? 8 : 12;
    path.moveTo(back, 5);
    path.lineTo(tip, 10);
    path.lineTo(back, 15);
    p.setPen(QPen(kGlyphGrey, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Without this a brush left on the painter would fill the open path as a triangle.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void stopwatch(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kGlyphGrey);
    p.drawRoundedRect(QRectF(8.5, 2, 3, 2.2), 0.6, 0.6);
    p.drawRect(QRectF(9.4, 3.5, 1.2, 2));
    p.save();
    p.translate(14.6, 5.6);
    p.rotate(45);
    p.drawRect(QRectF(-1, -0.6, 2, 1.4));
    p.restore();
    p.setPen(QPen(kGlyphGrey, 1.4));
    p.setBrush(QColor(255, 255, 250));
    p.drawEllipse(QPointF(10, 11.2), 5.9, 5.9);
    p.setPen(QPen(QColor(150, 150, 150), 0.8));
    for (int i = 0; i < 4; ++i) {
        // Each tick starts from the saved transform, otherwise the turns would add up.
        p.save();
        p.translate(10, 11.2);
        p.rotate(90 * i);
        p.drawLine(QPointF(0, -4.6), QPointF(0, -3.6));
        p.restore();
    }
    p.setPen(QPen(QColor(200, 40, 30), 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 11.2), QPointF(12.6, 8.2));
    p.setPen(Qt::NoPen);
    p.setBrush(kGlyphGrey);
    // The hub comes last to cover the root of the hand.
    p.drawEllipse(QPointF(10, 11.2), 1, 1);
}

void sheet(QPainter &p, const QRectF &r, bool lines)
{
    p.setPen(QPen(kGlyphGrey, 1));
    p.setBrush(QColor(255, 255, 252));
    p.drawRect(r);
    if (!lines)
        return;
    p.setPen(QPen(QColor(120, 140, 180), 0.8));
    // Lines start 3 below the top and stop at least 1 above the bottom. A sheet from 7.5 to 16.5
    // gets three, at 10.5, 12.7 and 14.9.
    for (double y = r.top() + 3; y < r.bottom() - 1; y += 2.2)
        p.drawLine(QPointF(r.left() + 1.8, y), QPointF(r.right() - 1.8, y));
}

void copySheets(QPainter &p)
{
    sheet(p, QRectF(4.5, 3.5, 8, 10), false);
    // Drawn second so that it overlaps the blank sheet behind it.
    sheet(p, QRectF(8.5, 7.5, 7, 9), true);
}

// Board, paper and clip are layered in that order; the clip straddles the board's top edge and
// ends above the paper.
void clipboard(QPainter &p)
{
    p.setPen(QPen(QColor(104, 70, 34), 1));
    p.setBrush(QColor(196, 146, 84));
    p.drawRoundedRect(QRectF(4.5, 3.5, 11, 14), 1.5, 1.5);
    sheet(p, QRectF(6.5, 6.5, 7, 9), true);
    p.setPen(QPen(QColor(70, 70, 76), 0.8));
    p.setBrush(QColor(196, 198, 204));
    p.drawRoundedRect(QRectF(7.5, 2.2, 5, 3), 1, 1);
}

void scissors(QPainter &p)
{
    const QColor steel(110, 114, 124);
    p.setPen(QPen(steel, 1.6, Qt::SolidLine, Qt::RoundCap));
    // The blades cross near (10, 9.2), where the rivet is drawn last. Each one runs down to the
    // ring on the opposite side from its point.
    p.drawLine(QPointF(8.4, 12), QPointF(13.6, 2.8));
    p.drawLine(QPointF(11.6, 12), QPointF(6.4, 2.8));
    p.setPen(QPen(QColor(196, 46, 36), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(7, 14.8), 2.4, 2.4);
    p.drawEllipse(QPointF(13, 14.8), 2.4, 2.4);
    p.setPen(Qt::NoPen);
    p.setBrush(kGlyphGrey);
    p.drawEllipse(QPointF(10, 9.3), 0.9, 0.9);
}

} // namespace

void makeButtons(const QString &resources)
{
    saveButton(resources, 126, 20, kBlueFace, questionMark);
    // chevron takes a direction as well, so a lambda narrows it to the single painter argument
    // that Glyph allows.
    saveButton(resources, 127, 20, kLightFace, [](QPainter &p) { chevron(p, true); });
    saveButton(resources, 128, 20, kLightFace, [](QPainter &p) { chevron(p, false); });
    saveButton(resources, 129, 20, kLightFace, stopwatch);
    saveButton(resources, 130, 20, kLightFace,
               [](QPainter &p) { drawTomato(p, QRectF(3, 3, 14, 14.5), true); });
    saveButton(resources, 131, 22, kLightFace,
               [](QPainter &p) { drawApostrophe(p, QRectF(4.5, 2.5, 11, 15), kMarkGreen); });
    saveButton(resources, 132, 21, kLightFace,
               [](QPainter &p) { drawTick(p, QRectF(4, 5, 12, 10.5), kMarkGreen, 2.4); });
    saveButton(resources, 133, 20, kLightFace,
               [](QPainter &p) { drawDash(p, QRectF(5, 8, 10, 4), kMarkGreen, 2.8); });
    saveButton(resources, 134, 20, kLightFace, copySheets);
    saveButton(resources, 135, 20, kLightFace, clipboard);
    saveButton(resources, 136, 20, kLightFace, scissors);
}

} // namespace art
