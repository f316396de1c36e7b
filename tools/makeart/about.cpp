// SPDX-License-Identifier: GPL-3.0-or-later
// The About picture and the application icon.

#include "art.h"
#include "common.h"
#include "motifs.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace art {

namespace {

// y is the top of the text box, not the baseline. The division turns device pixels back into the
// painter's units: at scale 2 the width is 400 / 2 = 200, so the text is centred on x = 100 at
// each scale.
void centredText(QPainter &p, double y, const QFont &font, const QColor &c, const QString &text)
{
    p.setFont(font);
    p.setPen(c);
    // Across the picture's width in its own pixels, whatever scale it is drawn at.
    p.drawText(QRectF(0, y, p.device()->width() / p.worldTransform().m11(), 30), Qt::AlignHCenter | Qt::AlignTop, text);
}

QFont font(const char *family, double pixels, bool bold = false, bool italic = false)
{
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(int(pixels));
    f.setBold(bold);
    f.setItalic(italic);
    // Without hinting the letters keep their outlines instead of snapping to the pixel grid, so
    // the copies at different scales look alike.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Drawn once per scale: the plain picture and the copies for dense screens.
void aboutPicture(const QString &resources, int scale)
{
    QImage img = canvas(200 * scale, 250 * scale, QColor(252, 248, 230));
    // The cell grows with the scale so the blotches cover the same share of the picture, while the
    // grain stays one device pixel fine. Both come before the painting, so they touch only the
    // paper and not the fruit or text.
    addMottle(img, 1171, 40 * scale, 0.03);
    addGrain(img, 1172, 2.6);
    {
        // The block ends the painter before the image is saved.
        QPainter p(&img);
        if (scale > 1)
            p.scale(scale, scale);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // A soft shadow under the fruit grounds it on the paper.
        QRadialGradient shadow(100, 74, 30);
        // The fade ends at 30, inside the ellipse's half width of 32, so no hard edge shows at the
        // left and right.
        shadow.setColorAt(0, QColor(80, 50, 20, 60));
        shadow.setColorAt(1, QColor(80, 50, 20, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        p.drawEllipse(QPointF(100, 74), 32, 7);
        // The fruit's box ends at y = 74, the middle of the shadow, and covers its upper half.
        drawTomato(p, QRectF(74, 18, 52, 56));

        const QColor ink(17, 0, 0), soft(90, 70, 60);
        centredText(p, 82, font("Liberation Serif", 31, true), ink, QStringLiteral("Klemmora"));
        centredText(p, 117, font("Liberation Serif", 13, false, true), soft,
                    QStringLiteral("Pomodoro Technique organiser"));
        p.setPen(QPen(QColor(196, 60, 48, 150), 1));
        // At y = 142.5 a line one unit wide fills exactly one pixel row at scale 1.
        p.drawLine(QPointF(50, 142.5), QPointF(150, 142.5));
        const QFont small = font("Liberation Sans", 10.5);
        centredText(p, 153, small, ink, QStringLiteral("Release 1.5.1 - December 2026"));
        centredText(p, 169, small, ink, QStringLiteral("by the Klemmora developers"));
        centredText(p, 200, small, soft, QStringLiteral("Comments: support@klemmora.org"));
        centredText(p, 216, small, soft, QStringLiteral("Updates: https://klemmora.org"));
    }
    savePicture(img, picturePath(resources, 117, scale));
}

// ---- Icon ------------------------------------------------------------------

QPainterPath iconSheet()
{
    // Built around the origin so that it can be rotated about its centre. The punched holes are
    // cut out of the path itself, so fill, shadow and clip all leave them open.
    QPainterPath sheet;
    sheet.addRoundedRect(QRectF(-82, -102, 164, 204), 8, 8);
    for (double y : {-62.0, 0.0, 62.0}) {
        QPainterPath hole;
        hole.addEllipse(QPointF(-64, y), 8, 8);
        sheet = sheet.subtracted(hole);
    }
    return sheet;
}

// Qt applies the last call first: the sheet is tilted about its own centre, then moved to (112,
// 120). The sheet and its shadow share this placement and must keep doing so to match.
QTransform iconSheetPlacement()
{
    QTransform t;
    t.translate(112, 120);
    t.rotate(-7);
    return t;
}

void drawIconSheet(QPainter &p)
{
    const QPainterPath sheet = iconSheet();
    p.save();
    // This replaces the painter's transform rather than adding to it; the restore at the end
    // brings back the old one and drops the clip.
    p.setTransform(iconSheetPlacement());
    QLinearGradient fill(-82, -102, 82, 102);
    fill.setColorAt(0, QColor(255, 252, 232));
    fill.setColorAt(1, QColor(240, 232, 200));
    p.setPen(QPen(QColor(160, 150, 120), 1.2));
    p.setBrush(fill);
    p.drawPath(sheet);
    // The clip keeps the ruling out of the holes and the rounded corners.
    p.setClipPath(sheet);
    p.setPen(QPen(QColor(120, 140, 160, 90), 1));
    for (double y = -96; y < 102; y += 14)
        p.drawLine(QPointF(-50, y), QPointF(82, y));
    for (double x = -50; x < 82; x += 14)
        p.drawLine(QPointF(x, -102), QPointF(x, 102));
    // A few handwritten-looking task lines.
    p.setPen(QPen(QColor(40, 30, 40, 190), 3, Qt::SolidLine, Qt::RoundCap));
    // The strokes are 28 apart, two grid steps of 14, so each lies 5 below a ruled line.
    const double widths[] = {88, 64, 100, 52};
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(-42, -77 + 28 * i), QPointF(-42 + widths[i], -77 + 28 * i));
    p.restore();
}

// The shadows get a layer of their own so that the blur leaves the sheet and fruit sharp. Shadow,
// sheet and tomato are then stacked in that order.
QImage iconImage()
{
    QImage img = transparentCanvas(256, 256);
    QImage shadow = transparentCanvas(256, 256);
    {
        QPainter p(&shadow);
        p.setRenderHint(QPainter::Antialiasing);
        // The shift is applied after the tilt, so the shadow falls 3 right and 6 down in image
        // pixels, not along the tilted sheet.
        p.setTransform(iconSheetPlacement() * QTransform::fromTranslate(3, 6));
        p.fillPath(iconSheet(), QColor(0, 0, 0, 110));
        p.resetTransform();
        p.setBrush(QColor(0, 0, 0, 120));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(174, 228), 58, 11);
    }
    // Three passes of radius 4 spread the shadow by up to 12 pixels. The ellipse ends at y = 239,
    // so its soft edge still fits into 256.
    shadow = boxBlur(shadow, 4, 3);

    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(0, 0, shadow);
    drawIconSheet(p);
    drawTomato(p, QRectF(108, 110, 128, 120));
    return img;
}

// Scales down in steps of at most a half: one large step skips pixels and
// leaves the small icons ragged.
QImage iconAtSize(const QImage &big, int size)
{
    QImage img = big;
    // For 16 the widths go 256, 128, 64, 32, and the last step below makes 16. For 48 they go 256,
    // 128, 64, then 48. At 256 nothing is scaled.
    while (img.width() > size * 2)
        img = img.scaled(img.width() / 2, img.height() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (img.width() != size)
        img = img.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return img;
}

void icon(const QString &resources)
{
    const QImage big = iconImage();
    saveWithAlpha(big, resources + QStringLiteral("/icon/klemmora.png"));
    // Two steps keep the small icon crisp instead of blurry.
    const QImage mid = big.scaled(96, 96, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage small = mid.scaled(48, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    saveWithAlpha(small, resources + QStringLiteral("/icon/klemmora-48.png"));
    // The desktop's icon theme: the menu entry and the software centre.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        saveWithAlpha(iconAtSize(big, size),
                      resources + QStringLiteral("/hicolor/%1x%1/apps/klemmora.png").arg(size));
}

} // namespace

void makeAboutAndIcon(const QString &resources)
{
    // The picture is painted anew for each scale, at 200 x 250, 400 x 500 and 600 x 750, rather
    // than enlarged from the first.
    for (int scale = 1; scale <= 3; ++scale)
        aboutPicture(resources, scale);
    icon(resources);
}

} // namespace art
