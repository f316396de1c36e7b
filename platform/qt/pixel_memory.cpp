// SPDX-License-Identifier: GPL-3.0-or-later
// Memory for large pictures, mapped with its pages already in place.
// Touching fresh memory one page at a time costs a fault per 4 KiB, which on
// some machines (virtual ones above all) made up most of the start-up time;
// asking for the pages up front is many times cheaper.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/qt/qt_state.h"

namespace plat::qt {

namespace {

using Mapping = PixelMapping;

// The live mappings by the address of their pixels; pictures are made and
// dropped on the decoding threads too.
auto& mappings() { return backend().mappings; }

void unmapPixels(void* info) {
    auto* m = static_cast<Mapping*>(info);
    {
        auto& all = mappings();
        std::lock_guard lock(all.m);
        all.byPixels.erase(m->pixels);
    }
    munmap(m->base, m->length);
    delete m;
}

constexpr std::uint64_t PagePresent = 1ull << 63;
constexpr std::uint64_t PageOfFileOrShared = 1ull << 61;

// Below this size the allocator's own memory is as good.
constexpr std::size_t MappedFrom = 256 * 1024;

}  // namespace

QImage mappedImage(void* base, std::size_t length, std::size_t offset, int width, int height) {
    uchar* pixels = static_cast<uchar*>(base) + offset;
    const Mapping map{base, length, pixels};
    {
        auto& all = mappings();
        std::lock_guard lock(all.m);
        all.byPixels[pixels] = map;
    }
    return QImage(pixels, width, height, qsizetype(width) * 4, QImage::Format_RGB32, unmapPixels, new Mapping(map));
}

int releaseFilePages(const QImage& image) {
    Mapping map{};
    {
        auto& all = mappings();
        std::lock_guard lock(all.m);
        auto it = all.byPixels.find(image.constBits());
        if (it == all.byPixels.end()) return 0;
        map = it->second;
    }
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(map.base) / page;
    const std::size_t count = (map.length + page - 1) / page;
    // The kernel tells each page's state; only the flags are needed, which
    // any process may read of itself.
    const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::vector<std::uint64_t> state(count);
    const auto want = ssize_t(count * sizeof(std::uint64_t));
    const bool read = pread(fd, state.data(), std::size_t(want), off_t(first * sizeof(std::uint64_t))) == want;
    ::close(fd);
    if (!read) return 0;
    // A page still the file's is present and not anonymous; a page drawn on
    // has become an anonymous copy and must stay.
    auto clean = [&](std::size_t i) { return (state[i] & PagePresent) && (state[i] & PageOfFileOrShared); };
    int released = 0;
    for (std::size_t i = 0; i < count;) {
        if (!clean(i)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < count && clean(end)) ++end;
        if (madvise(static_cast<char*>(map.base) + i * page, (end - i) * page, MADV_DONTNEED) == 0)
            released += int(end - i);
        i = end;
    }
    return released;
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
