// SPDX-License-Identifier: GPL-3.0-or-later
#include "common.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace art {

namespace {

// Scrambles 64 bits so that nearby inputs give unrelated outputs. Unsigned overflow wraps by
// design, and different inputs never give the same result, as each step can be undone.
std::uint64_t splitmix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Eases 0..1 into 0..1 with a flat slope at both ends, so neighbouring noise cells meet without a
// crease. 0.25 becomes 0.15625 and 0.5 stays 0.5.
double smooth(double t)
{
    return t * t * (3.0 - 2.0 * t);
}

void ensureFolder(const QString &path)
{
    // The result is not checked here; a folder that could not be made shows up as a failed save.
    QDir().mkpath(QFileInfo(path).absolutePath());
}

// The first failed write ends the whole program with status 1, so no later files are written.
void saveOrDie(const QImage &img, const QString &path)
{
    ensureFolder(path);
    if (!img.save(path, "PNG")) {
        std::fprintf(stderr, "makeart: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

} // namespace

// The seed is scrambled first, so close seeds such as 1171 and 1172 start far apart. Equal seeds
// repeat the same sequence.
Rng::Rng(std::uint64_t seed) : m_state(splitmix(seed)) {}

std::uint32_t Rng::next()
{
    m_state = splitmix(m_state);
    return std::uint32_t(m_state >> 32);
}

double Rng::uniform()
{
    // Dividing by 2^32 gives 0 up to just under 1, never 1 itself.
    return next() / 4294967296.0;
}

double Rng::range(double lo, double hi)
{
    return lo + (hi - lo) * uniform();
}

double Rng::gauss()
{
    // Sum of uniforms: cheap, bounded and plenty for texture work.
    double s = 0;
    for (int i = 0; i < 6; ++i)
        s += uniform();
    // Six uniforms have mean 3 and variance 6/12, so this recentres them on 0 with variance 1. The
    // result stays within about 4.24 either way.
    return (s - 3.0) * std::sqrt(2.0);
}

ValueNoise::ValueNoise(std::uint64_t seed, double cellSize) : m_seed(seed), m_cell(cellSize) {}

double ValueNoise::lattice(int ix, int iy) const
{
    // The casts to 32 bits stop a negative iy from spilling its sign into the half that holds ix.
    std::uint64_t h = splitmix(m_seed ^ (std::uint64_t(std::uint32_t(ix)) << 32) ^ std::uint32_t(iy));
    // Keeps 53 bits, as many as a double holds exactly, and divides by 2^53 for a value from 0 to
    // below 1.
    return (h >> 11) / 9007199254740992.0;
}

double ValueNoise::at(double x, double y) const
{
    x /= m_cell;
    y /= m_cell;
    // floor rather than a plain cast, so -0.5 falls into cell -1 and not 0. With a cell of 40, x =
    // 50 lies in cell 1 at fraction 0.25.
    const int ix = int(std::floor(x));
    const int iy = int(std::floor(y));
    const double fx = smooth(x - ix);
    const double fy = smooth(y - iy);
    const double top = lattice(ix, iy) * (1 - fx) + lattice(ix + 1, iy) * fx;
    const double bottom = lattice(ix, iy + 1) * (1 - fx) + lattice(ix + 1, iy + 1) * fx;
    return top * (1 - fy) + bottom * fy;
}

// Each octave has half the weight and twice the detail of the one before. Dividing by the total,
// 1.875 for four octaves, keeps the result in the range of at(). octaves must be at least 1, or
// this divides 0 by 0.
double ValueNoise::fractal(double x, double y, int octaves) const
{
    double sum = 0, weight = 1, total = 0, scale = 1;
    for (int i = 0; i < octaves; ++i) {
        // Offset each octave so their lattices do not line up.
        sum += weight * at(x * scale + 37.0 * i, y * scale + 91.0 * i);
        total += weight;
        weight *= 0.5;
        scale *= 2.0;
    }
    return sum / total;
}

QImage canvas(int w, int h, const QColor &fill)
{
    // Four bytes per pixel, which the pixel helpers below rely on when they read a row as QRgb.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

QImage transparentCanvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels until it is filled.
    img.fill(Qt::transparent);
    return img;
}

// Points outside the image are ignored, so shapes may run over the edge. Red 200 blended with 100
// at a = 0.25 gives 175; the pixel's own alpha is kept.
void blendPixel(QImage &img, int x, int y, const QColor &c, double a)
{
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height() || a <= 0)
        return;
    a = std::min(a, 1.0);
    QRgb *p = reinterpret_cast<QRgb *>(img.scanLine(y)) + x;
    *p = qRgba(clampByte(qRed(*p) * (1 - a) + c.red() * a),
               clampByte(qGreen(*p) * (1 - a) + c.green() * a),
               clampByte(qBlue(*p) * (1 - a) + c.blue() * a), qAlpha(*p));
}

// Unlike blendPixel this does not check x and y, so callers must stay inside the image.
void scalePixel(QImage &img, int x, int y, double f)
{
    QRgb *p = reinterpret_cast<QRgb *>(img.scanLine(y)) + x;
    *p = qRgba(clampByte(qRed(*p) * f), clampByte(qGreen(*p) * f), clampByte(qBlue(*p) * f), qAlpha(*p));
}

// Moves all three channels by the same step, so the fleck has no colour cast.
void shiftPixel(QImage &img, int x, int y, int delta)
{
    QRgb *p = reinterpret_cast<QRgb *>(img.scanLine(y)) + x;
    *p = qRgba(clampByte(qRed(*p) + delta), clampByte(qGreen(*p) + delta), clampByte(qBlue(*p) + delta), qAlpha(*p));
}

// gauss() draws numbers only for the chosen pixels, so another density changes the whole pattern,
// not just the number of flecks. An amount of 2.6 moves a channel by at most 11.
void addGrain(QImage &img, std::uint64_t seed, double amount, double density)
{
    // Only some pixels get a fleck: it reads as paper tooth, and the big
    // page pictures stay a reasonable size because most pixels are untouched.
    Rng rng(seed);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (rng.uniform() < density)
                shiftPixel(img, x, y, int(std::lround(amount * rng.gauss())));
}

void addMottle(QImage &img, std::uint64_t seed, double cellSize, double amount)
{
    const ValueNoise noise(seed, cellSize);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            scalePixel(img, x, y, 1.0 + amount * (noise.fractal(x, y, 4) - 0.5));
}

QImage dimmed(const QImage &img, double factor)
{
    QImage out = img.copy();
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            scalePixel(out, x, y, factor);
    return out;
}

// Blurs rows, then columns, which equals a square box at far less cost. Premultiplied colour keeps
// clear pixels from tinting the edges.
QImage boxBlur(const QImage &src, int radius, int passes)
{
    QImage img = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = img.width(), h = img.height();
    QImage tmp(w, h, img.format());
    auto pass = [&](const QImage &in, QImage &out, bool horizontal) {
        const int len = horizontal ? w : h, lines = horizontal ? h : w;
        for (int l = 0; l < lines; ++l) {
            for (int i = 0; i < len; ++i) {
                int s[4] = {0, 0, 0, 0}, n = 0;
                for (int k = i - radius; k <= i + radius; ++k) {
                    // Neighbours past the edge are left out and n counts the rest, so borders do
                    // not fade. With radius 4 the first pixel averages 5 values instead of 9.
                    if (k < 0 || k >= len)
                        continue;
                    const QRgb p = horizontal ? in.pixel(k, l) : in.pixel(l, k);
                    s[0] += qRed(p), s[1] += qGreen(p), s[2] += qBlue(p), s[3] += qAlpha(p), ++n;
                }
                const QRgb r = qRgba(s[0] / n, s[1] / n, s[2] / n, s[3] / n);
                if (horizontal)
                    out.setPixel(i, l, r);
                else
                    out.setPixel(l, i, r);
            }
        }
    };
    for (int p = 0; p < passes; ++p) {
        // A pass must not write into the image it reads, hence the trip through tmp and back.
        // Repeated passes approach a Gaussian blur.
        pass(img, tmp, true);
        pass(tmp, img, false);
    }
    return img;
}

void savePicture(const QImage &img, const QString &path)
{
    // Drops the alpha channel, so this suits opaque pictures only.
    saveOrDie(img.convertToFormat(QImage::Format_RGB888), path);
}

void saveWithAlpha(const QImage &img, const QString &path)
{
    // PNG stores colour that is not premultiplied, so the canvas format is converted back first.
    saveOrDie(img.convertToFormat(QImage::Format_ARGB32), path);
}

} // namespace art
