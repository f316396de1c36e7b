// SPDX-License-Identifier: GPL-3.0-or-later
// A picture kept unpacked: a 32-byte header, then its rows of RGB32 pixels
// as this machine holds them in memory. The build makes one from each large
// PNG, so that start-up maps pixels instead of inflating them. A running
// program keeps the file mapped, so a copy is only ever replaced by renaming
// a new file over it, never rewritten in place.
#pragma once
#include <QSaveFile>
#include <QImage>
#include <QString>
#include <cstdint>
#include <cstring>

namespace plat::qt {

struct UnpackedHeader {
    char magic[8];
    std::uint32_t byteOrder;  // reads back as ByteOrderMark only on a machine of the same order
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t reserved[3];  // keeps the pixels 16-byte aligned in the file
};
static_assert(sizeof(UnpackedHeader) == 32);

inline constexpr char UnpackedMagic[8] = {'K', 'L', 'M', 'P', 'I', 'X', '1', '\0'};
inline constexpr std::uint32_t ByteOrderMark = 0x01020304;
inline constexpr std::uint32_t UnpackedMaxSide = 8192;

// Writes image (converted to RGB32) to path in one step: a program that
// has the old file mapped keeps seeing it whole. False when it could not.
inline bool writeUnpacked(const QImage& image, const QString& path) {
    QImage img = image.convertToFormat(QImage::Format_RGB32);
    if (img.isNull()) return false;
    UnpackedHeader h{};
    std::memcpy(h.magic, UnpackedMagic, sizeof h.magic);
    h.byteOrder = ByteOrderMark;
    h.width = std::uint32_t(img.width());
    h.height = std::uint32_t(img.height());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(reinterpret_cast<const char*>(&h), sizeof h);
    const qint64 rowBytes = qint64(img.width()) * 4;
    for (int y = 0; y < img.height(); ++y) f.write(reinterpret_cast<const char*>(img.constScanLine(y)), rowBytes);
    return f.commit();
}

// Whether a header read from a file of fileSize bytes describes that file.
inline bool unpackedHeaderValid(const UnpackedHeader& h, qint64 fileSize) {
    if (std::memcmp(h.magic, UnpackedMagic, sizeof h.magic) != 0 || h.byteOrder != ByteOrderMark) return false;
    if (h.width == 0 || h.height == 0 || h.width > UnpackedMaxSide || h.height > UnpackedMaxSide) return false;
    return fileSize == qint64(sizeof h) + qint64(h.width) * qint64(h.height) * 4;
}

}  // namespace plat::qt
