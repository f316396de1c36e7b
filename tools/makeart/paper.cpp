// SPDX-License-Identifier: GPL-3.0-or-later
// The four page skins. Every skin is rendered once and saved twice: bright
// for the focused window and slightly dimmed for the unfocused one.

#include "art.h"
#include "common.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace art {

namespace {

// Builds four ruled paper textures pixel by pixel and writes each as a bright and a dimmed
// picture. A page function starts from blankPaper, mixes in its ruling, lets finishPaper lay
// texture over paper and lines alike, shades whole columns for the light and ends in saveSkin.
// Randomness comes from one fixed seed per page, and the steps add different small offsets to it,
// so their patterns are unrelated yet repeat on every run. The pages share only the constants
// below, not any changing state.
constexpr int kWidth = 670;
constexpr int kHeight = 1300;
// Together with kFirstRule this sets the text rows: 22, 53, 84 and so on. Three of the pages take
// their horizontal rules from the pair; the statistics grid has its own spacing.
constexpr int kRowPitch = 31;
constexpr int kFirstRule = 22;
constexpr double kDimFactor = 0.90;
constexpr int kHoleCentres[] = {103, 299, 495, 691};

// A printed line is never perfectly even: its strength wanders a little.
void ruleLine(QImage &img, bool horizontal, int pos, int from, int to, const QColor &c, double alpha,
              std::uint64_t seed)
{
    // Mixing the position into the seed gives each line its own wobble. The strength stays within
    // 0.8 to 1.2 times alpha, so 0.30 varies between 0.24 and 0.36. Vertical rules are passed a
    // shifted seed, or a row and a column at the same position would waver identically.
    const ValueNoise wobble(seed + pos * 7919, 23.0);
    for (int t = from; t < to; ++t) {
        const double a = alpha * (0.8 + 0.4 * wobble.at(t, 0));
        if (horizontal)
            blendPixel(img, t, pos, c, a);
        else
            blendPixel(img, pos, t, c, a);
    }
}

void addFibres(QImage &img, std::uint64_t seed, int count)
{
    // One generator feeds every fibre in turn, so adding or removing a single draw in the loop
    // changes all the fibres after it.
    Rng rng(seed);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < count; ++i) {
        const QPointF a(rng.range(0, img.width()), rng.range(0, img.height()));
        const double ang = rng.range(0, 6.2832), len = rng.range(4, 16);
        const QPointF b = a + QPointF(std::cos(ang) * len, std::sin(ang) * len);
        // The control point is the midpoint pushed up to 4 px along each axis, which bends the
        // fibre slightly.
        const QPointF ctrl = (a + b) / 2 + QPointF(rng.range(-4, 4), rng.range(-4, 4));
        QPainterPath path(a);
        path.quadTo(ctrl, b);
        const bool dark = rng.uniform() < 0.6;
        p.setPen(QPen(dark ? QColor(120, 110, 90, 14) : QColor(255, 255, 255, 40), rng.range(0.5, 1.0)));
        p.drawPath(path);
    }
}

void shadeColumns(QImage &img, const std::function<double(int)> &factorAt)
{
    for (int x = 0; x < img.width(); ++x) {
        // Asked once per column, not per pixel, so the factor can depend on x only.
        const double f = factorAt(x);
        for (int y = 0; y < img.height(); ++y)
            scalePixel(img, x, y, f);
    }
}

void leftEdgeShadow(QImage &img, double strength)
{
    shadeColumns(img, [strength](int x) {
        // The two weights add up to 1, so strength is exactly the darkening at x = 0. With 0.10
        // the factor is 0.90 there and about 0.98 at x = 28, where the steep first term has died
        // out.
        return 1.0 - strength * (0.55 * std::exp(-x / 5.0) + 0.45 * std::exp(-x / 28.0));
    });
}

// The paper around a punched hole is pressed down and catches a little shadow.
void holeRims(QImage &img)
{
    for (int cy : kHoleCentres) {
        for (int y = cy - 16; y <= cy + 16; ++y) {
            for (int x = 0; x <= 40; ++x) {
                // Distance from the pixel's centre to the hole's, which lies at x = 20. Pixels
                // inside radius 9.5 stay untouched; the rim starts at a factor of 0.93 and is back
                // to about 0.985 at radius 12.
                const double r = std::hypot(x + 0.5 - 20.0, y + 0.5 - cy);
                if (r >= 9.5 && r < 16)
                    scalePixel(img, x, y, 1.0 - 0.07 * std::exp(-(r - 9.5) / 1.6));
            }
        }
    }
}

QImage blankPaper(const QColor &base, std::uint64_t seed)
{
    QImage img = canvas(kWidth, kHeight, base);
    // Very slow variation in tone, as if the sheet was not lit perfectly evenly.
    const ValueNoise broad(seed + 1, 400.0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            scalePixel(img, x, y, 0.99 + 0.02 * broad.at(x, y));
    return img;
}

// Call this after the ruling, so that mottle, fibres and grain break up the printed lines as well
// as the bare paper.
void finishPaper(QImage &img, std::uint64_t seed, double mottle, double grain)
{
    addMottle(img, seed + 2, 60.0, mottle);
    addFibres(img, seed + 3, 900);
    addGrain(img, seed + 4, grain, 0.3);
    holeRims(img);
}

// Takes two picture numbers, brightId and the one after it: 107 also writes 108. New skins must
// leave that neighbour free.
void saveSkin(const QImage &img, const QString &resources, int brightId)
{
    savePicture(img, picturePath(resources, brightId));
    savePicture(dimmed(img, kDimFactor), picturePath(resources, brightId + 1));
}

// Faint pencil notes someone wrote and then rubbed out again: a classic
// sheet looks used, not printed.
void erasedScribbles(QImage &img, std::uint64_t seed)
{
    const QRect area(430, 56, 236, 250);
    // Only the alpha of this layer is read later, as the amount of ink; the graphite colour drawn
    // here does not reach the page.
    QImage layer = transparentCanvas(area.width(), area.height());
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QColor graphite(60, 60, 70);
        QFont hand(QStringLiteral("Z003"));
        hand.setPixelSize(24);
        p.setFont(hand);
        p.setPen(graphite);
        p.save();
        p.translate(40, 52);
        p.rotate(-4);
        p.drawText(0, 0, QStringLiteral("call Marta"));
        p.restore();
        p.save();
        p.translate(96, 128);
        p.rotate(3);
        p.drawText(0, 0, QStringLiteral("4 \u00d7 25"));
        p.restore();
        // A loop of cursive-like scribble and a circled number.
        QPainterPath loop;
        Rng rng(seed);
        for (int i = 0; i <= 140; ++i) {
            const double t = i / 140.0 * 6.2832 * 3.5;
            // The centre moves right by 5 per radian while the circle swings by 7, so the pen runs
            // backwards for part of each turn and the strokes form loops. The small jitter keeps
            // them from looking plotted.
            const QPointF pt(30 + t * 5.0 + 7 * std::cos(t), 200 + 9 * std::sin(t) + rng.range(-0.4, 0.4));
            if (i == 0)
                loop.moveTo(pt);
            else
                loop.lineTo(pt);
        }
        p.setPen(QPen(graphite, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(loop);
        p.drawEllipse(QPointF(190, 120), 20, 15);
        p.drawLine(QPointF(36, 66), QPointF(150, 62));
    }
    layer = boxBlur(layer, 1, 1);
    // Rubbing leaves the strokes broken and uneven.
    const ValueNoise patches(seed + 11, 9.0);
    const ValueNoise smear(seed + 12, 70.0);
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const double ink = qAlpha(layer.pixel(x, y)) / 255.0;
            // Raising the noise to 1.6 favours faint patches. For full ink with both noises at
            // 0.5, keep is 0.33 * 0.7, about 0.23, and the final opacity about 0.10.
            const double keep = std::pow(patches.fractal(x, y, 3), 1.6) * (0.4 + 0.6 * smear.at(x, y));
            blendPixel(img, area.x() + x, area.y() + y, QColor(70, 70, 80), ink * keep * 0.42);
            // The eraser greys the surface a touch wherever it went.
            const double rub = smear.at(x + 500, y) * std::exp(-std::pow((y - 120) / 120.0, 2));
            // Applied with or without ink, by 1.2% at most and strongest around row 120 of the
            // area. The noise is sampled 500 px aside, beyond the stretch used for keep, so the
            // greying does not follow the surviving strokes.
            scalePixel(img, area.x() + x, area.y() + y, 1.0 - 0.012 * rub);
        }
    }
}

void classicPage(const QString &resources)
{
    const std::uint64_t seed = 107;
    QImage img = blankPaper(QColor(251, 245, 212), seed);
    const QColor line(118, 138, 150);
    // Squares of 15.5 px: alternate 15 and 16 so every second line matches a text row.
    for (int y = kFirstRule - 16; y < kHeight; y += kRowPitch) {
        // The loop starts at 6, so this line falls between text rows and the one 16 px below lands
        // on 22, 53, 84, the rows themselves.
        ruleLine(img, true, y, 44, kWidth, line, 0.30, seed);
        ruleLine(img, true, y + 16, 44, kWidth, line, 0.30, seed);
    }
    for (int x = 44; x < kWidth; x += kRowPitch) {
        ruleLine(img, false, x, 0, kHeight, line, 0.30, seed + 5);
        ruleLine(img, false, x + 15, 0, kHeight, line, 0.30, seed + 5);
    }
    erasedScribbles(img, seed + 20);
    finishPaper(img, seed, 0.035, 3.5);
    leftEdgeShadow(img, 0.05);
    saveSkin(img, resources, 107);
}

void whitePage(const QString &resources)
{
    const std::uint64_t seed = 123;
    QImage img = blankPaper(QColor(244, 248, 253), seed);
    const QColor line(120, 158, 206);
    for (int y = kFirstRule; y < kHeight; y += kRowPitch)
        ruleLine(img, true, y, 53, kWidth, line, 0.36, seed);
    for (int x = 53; x < kWidth; x += kRowPitch)
        ruleLine(img, false, x, 0, kHeight, line, 0.36, seed + 5);
    finishPaper(img, seed, 0.025, 3.0);
    leftEdgeShadow(img, 0.10);
    saveSkin(img, resources, 123);
}

void inventoryPage(const QString &resources)
{
    const std::uint64_t seed = 121;
    QImage img = blankPaper(QColor(252, 252, 249), seed);
    for (int y = kFirstRule; y < kHeight; y += kRowPitch)
        ruleLine(img, true, y, 0, kWidth, QColor(110, 140, 180), 0.30, seed);
    // Margin rule, as on a ruled writing pad.
    ruleLine(img, false, 50, 0, kHeight, QColor(214, 90, 90), 0.30, seed + 5);
    ruleLine(img, false, 52, 0, kHeight, QColor(214, 90, 90), 0.18, seed + 6);
    finishPaper(img, seed, 0.025, 3.0);
    leftEdgeShadow(img, 0.10);
    // The right side turns slightly away from the light.
    shadeColumns(img, [](int x) {
        // Zero up to x = 420, then rising to nearly 1. Squaring makes the falloff start gently:
        // about 0.98 halfway, and 0.88 in the last column, where the narrow edge term adds its
        // full 0.05.
        const double t = std::max(0.0, (x - 420.0) / (kWidth - 420.0));
        return 1.0 - 0.07 * t * t - 0.05 * std::exp(-(kWidth - 1 - x) / 4.0);
    });
    saveSkin(img, resources, 121);
}

void statisticsPage(const QString &resources)
{
    const std::uint64_t seed = 119;
    QImage img = blankPaper(QColor(253, 241, 240), seed);
    const QColor line(226, 140, 148);
    // A line every 3 px, with each fifth one stronger: 1, 16, 31 and so on.
    for (int y = 1; y < kHeight; y += 3)
        ruleLine(img, true, y, 0, kWidth, line, (y - 1) % 15 == 0 ? 0.26 : 0.10, seed);
    for (int x = 1; x < kWidth; x += 3)
        ruleLine(img, false, x, 0, kHeight, line, (x - 1) % 15 == 0 ? 0.26 : 0.10, seed + 5);
    finishPaper(img, seed, 0.025, 2.8);
    // Darker toward the left edge, as if the sheet still sat in its pad.
    shadeColumns(img, [](int x) {
        // Used here in place of leftEdgeShadow: the factor is 0.85 at x = 0 and still about 0.96
        // at x = 90, a much wider falloff.
        return 1.0 - 0.10 * std::exp(-x / 90.0) - 0.05 * std::exp(-x / 6.0);
    });
    saveSkin(img, resources, 119);
}

} // namespace

void makePages(const QString &resources)
{
    classicPage(resources);
    whitePage(resources);
    inventoryPage(resources);
    statisticsPage(resources);
}

} // namespace art
