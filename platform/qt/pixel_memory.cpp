// Memory for large pictures, mapped with its pages already in place.
// Touching fresh memory one page at a time costs a fault per 4 KiB, which on
// some machines (virtual ones above all) made up most of the start-up time;
// asking for the pages up front is many times cheaper.
#include <sys/mman.h>

#include <cstring>

#include "platform/qt/qt_state.h"

namespace plat::qt {

namespace {

struct Mapping {
    void* base;
    std::size_t length;
};

void unmapPixels(void* info) {
    auto* m = static_cast<Mapping*>(info);
    munmap(m->base, m->length);
    delete m;
}

// Below this size the allocator's own memory is as good.
constexpr std::size_t MappedFrom = 256 * 1024;

}  // namespace

QImage mappedImage(void* base, std::size_t length, std::size_t offset, int width, int height) {
    return QImage(static_cast<uchar*>(base) + offset, width, height, qsizetype(width) * 4, QImage::Format_RGB32,
                  unmapPixels, new Mapping{base, length});
}

QImage newPixelImage(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    const qsizetype bytesPerLine = qsizetype(width) * 4;
    const std::size_t length = std::size_t(bytesPerLine) * std::size_t(height);
    if (length >= MappedFrom) {
        void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (base != MAP_FAILED) return mappedImage(base, length, 0, width, height);
    }
    return QImage(width, height, QImage::Format_RGB32);
}

QImage ownCopy(const QImage& image, int maxHeight) {
    const int rows = qMin(image.height(), maxHeight);
    QImage src = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    QImage out = newPixelImage(src.width(), rows);
    if (out.isNull()) return out;
    const qsizetype rowBytes = qsizetype(src.width()) * 4;
    for (int y = 0; y < rows; ++y) std::memcpy(out.scanLine(y), src.constScanLine(y), std::size_t(rowBytes));
    return out;
}

}  // namespace plat::qt
