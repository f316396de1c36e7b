// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>

namespace art {

// Small self-contained generator: std:: distributions differ between library
// implementations, and the artwork must come out byte-identical on every run.
class Rng {
public:
    explicit Rng(std::uint64_t seed);
    std::uint32_t next();
    double uniform();                   // [0, 1)
    double range(double lo, double hi); // [lo, hi)
    double gauss();                     // mean 0, deviation 1

private:
    std::uint64_t m_state;
};

// Smooth lattice noise in [0, 1], used for the mottling of paper.
class ValueNoise {
public:
    ValueNoise(std::uint64_t seed, double cellSize);
    double at(double x, double y) const;
    double fractal(double x, double y, int octaves) const;

private:
    double lattice(int ix, int iy) const;

    std::uint64_t m_seed;
    double m_cell;
};

inline int clampByte(double v)
{
    return v < 0 ? 0 : v > 255 ? 255 : int(v + 0.5);
}

QImage canvas(int w, int h, const QColor &fill);
QImage transparentCanvas(int w, int h);

// Mixes colour c into the pixel at (x, y) with opacity a (RGB32/ARGB32 only).
void blendPixel(QImage &img, int x, int y, const QColor &c, double a);
// Multiplies the pixel's channels by f.
void scalePixel(QImage &img, int x, int y, double f);

void shiftPixel(QImage &img, int x, int y, int delta);
void addGrain(QImage &img, std::uint64_t seed, double amount, double density = 1.0);
void addMottle(QImage &img, std::uint64_t seed, double cellSize, double amount);
QImage dimmed(const QImage &img, double factor);
QImage boxBlur(const QImage &img, int radius, int passes = 3);

// Writes a 24-bit RGB PNG, creating the folder if needed.
void savePicture(const QImage &img, const QString &path);
// Writes a 32-bit RGBA PNG (for the application icon).
void saveWithAlpha(const QImage &img, const QString &path);

} // namespace art
