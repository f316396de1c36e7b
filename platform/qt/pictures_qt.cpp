// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped pictures. The large page skins are mapped from the unpacked
// copies the build leaves beside them; a PNG without one is decoded on a
// background thread when asked ahead, because that takes tens of
// milliseconds.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/qt/fonts_qt.h"
#include "platform/qt/qt_state.h"
#include "platform/qt/unpacked_picture.h"
#include "platform/surface.h"

namespace plat::qt {

namespace {

#ifndef KLEMMORA_PICTURES_FROM_BIN
#define KLEMMORA_PICTURES_FROM_BIN "../share/klemmora/pictures"
#endif

// Pictures are read from the folder shipped with the program when there is
// one: next to it in the build folder, in the data folder once installed.
// Only there can a skin be mapped, and the copies built into the program
// would stay in memory once touched. They are the fallback.
QString pictureFolder() {
    static const QString shipped = [] {
        QString app = QCoreApplication::applicationDirPath();
        for (const QString& dir : {app + "/pictures", app + "/" KLEMMORA_PICTURES_FROM_BIN})
            if (QFileInfo::exists(dir + "/107.png")) return dir;
        return QString(":/pictures");
    }();
    const QString& chosen = backend().pictureFolder;
    return chosen.isEmpty() ? shipped : chosen;
}

QString unpackedPath(int id) {
    const QString folder = pictureFolder();
    return folder.startsWith(':') ? QString() : QString("%1/%2.rgb32").arg(folder).arg(id);
}

// Opens the unpacked copy the build leaves beside a large picture and checks
// it against its header: the descriptor, or -1 when there is no such copy or
// it does not check out.
int openUnpacked(int id, UnpackedHeader& h) {
    const QString path = unpackedPath(id);
    if (path.isEmpty()) return -1;
    // Not blocking: something other than a file under that name is refused.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st{};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && pread(fd, &h, sizeof h, 0) == ssize_t(sizeof h) &&
        unpackedHeaderValid(h, qint64(st.st_size)))
        return fd;
    ::close(fd);
    return -1;
}

// Maps the unpacked copy of a picture. Its pixels stay the file's, shared
// with the file cache, until a page of them is written and gets a private
// copy: loading a page skin costs next to nothing, and only what is drawn on
// it takes memory of its own. A null image when there is no usable copy.
QImage mapUnpacked(int id, int maxHeight) {
    UnpackedHeader h{};
    const int fd = openUnpacked(id, h);
    if (fd < 0) return {};
    const int rows = int(qMin<std::uint32_t>(h.height, std::uint32_t(qMax(maxHeight, 1))));
    const std::size_t length = sizeof h + std::size_t(h.width) * 4 * std::size_t(rows);
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (base == MAP_FAILED) return {};
    return mappedImage(base, length, sizeof h, int(h.width), rows);
}

// The picture, mapped when it has a usable unpacked copy (then *mapped is
// set), decoded from its PNG otherwise.
QImage decode(int id, int maxHeight, bool* mapped = nullptr) {
    QImage img = mapUnpacked(id, maxHeight);
    if (mapped) *mapped = !img.isNull();
    if (!img.isNull()) return img;
    img = readPng(QString("%1/%2.png").arg(pictureFolder()).arg(id));
    if (img.isNull()) return img;
    if (img.format() != QImage::Format_RGB32 || img.height() > maxHeight) img = ownCopy(img, maxHeight);
    return img;
}

// Only skins are worth holding; small pictures decode in no time.
constexpr qsizetype HeldFromBytes = 256 * 1024;

struct Decoded {
    QImage image;
    int maxHeight = 0;
    bool done = false;
    QString folder;  // of a held picture: another folder's is another picture
};

}  // namespace

struct PictureCache {
    std::mutex m;
    std::condition_variable cv;
    std::map<int, Decoded> entries;
    std::map<int, Decoded> lastDecoded;  // handed out once more, then dropped
    std::deque<int> queue;
    // Two workers: the machine's cores decode the large skins side by side.
    std::thread workers[2];
    int running = 0;  // workers still taking from the queue
    bool joinedAtExit = false;  // the process's end waits for the workers

    void join() {
        for (auto& w : workers)
            if (w.joinable()) w.join();
    }

    void run() {
        std::unique_lock lock(m);
        while (!queue.empty()) {
            int id = queue.front();
            queue.pop_front();
            int maxHeight = entries[id].maxHeight;
            lock.unlock();
            QImage img = decode(id, maxHeight);
            lock.lock();
            auto& e = entries[id];
            e.image = std::move(img);
            e.done = true;
            cv.notify_all();
        }
        --running;
    }
};

namespace {

PictureCache& cache() { return *backend().pictureCache; }

}  // namespace

std::shared_ptr<PictureCache> makePictureCache() { return std::make_shared<PictureCache>(); }

QImage readPng(const QString& path) {
    // Guessing is what makes the reader load and ask every image plugin
    // installed (half a megabyte of libraries), even for a name ending in .png.
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

bool hasUnpacked(int id) {
    UnpackedHeader h{};
    const int fd = openUnpacked(id, h);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

void usePictureFolder(const QString& folder) { backend().pictureFolder = folder; }

QImage picture(int id, int maxHeight) {
    auto& c = cache();
    const QString folder = pictureFolder();
    std::unique_lock lock(c.m);
    if (auto held = c.lastDecoded.find(id); held != c.lastDecoded.end()) {
        const bool same = held->second.maxHeight == maxHeight && held->second.folder == folder;
        QImage img = std::move(held->second.image);
        c.lastDecoded.erase(held);
        if (same) return img;
    }
    QImage img;
    bool mapped = false;  // the prefetch queue holds only pictures without a copy
    if (auto it = c.entries.find(id); it != c.entries.end()) {
        c.cv.wait(lock, [&] { return it->second.done; });
        img = std::move(it->second.image);
        c.entries.erase(it);
        lock.unlock();
        if (img.height() > maxHeight) img = ownCopy(img, maxHeight);
    } else {
        lock.unlock();
        img = decode(id, maxHeight, &mapped);
    }
    // A page and its clean copy ask for the same skin one after the other:
    // a decoded one is held for the second asker rather than decoded again.
    if (!mapped && img.sizeInBytes() >= HeldFromBytes) {
        lock.lock();
        c.lastDecoded[id] = Decoded{img, maxHeight, true, folder};
    }
    return img;
}

namespace {

// Pictures made for another scale, kept for the next asker: a page and its
// clean copy ask for the same skin one after the other.
std::deque<ScaledPicture>& scaledCache() { return backend().scaledPictures; }

}  // namespace

namespace {

// Large pictures made for a scale are kept unpacked in the user's cache
// folder, as the build keeps the plain ones beside the program: the next
// start maps them, and their pixels stay the file's until drawn on. The
// header's spare words name what the copy was made from.
struct ScaledCopy {
    QString path;
    std::uint32_t sourceSize = 0, sourceTime = 0, permille = 0;
};

ScaledCopy scaledCopyOf(const QString& folder, int id, double scale) {
    if (folder.startsWith(':')) return {};
    const QString base = qEnvironmentVariable("XDG_CACHE_HOME", QDir::homePath() + "/.cache");
    if (base.isEmpty()) return {};
    const QFileInfo source(QString("%1/%2.png").arg(folder).arg(id));
    if (!source.exists()) return {};
    const auto permille = std::uint32_t(std::lround(scale * 1000));
    return {QString("%1/klemmora/pictures/%2@%3.rgb32").arg(base).arg(id).arg(permille), std::uint32_t(source.size()),
            std::uint32_t(source.lastModified().toSecsSinceEpoch()), permille};
}

// The copy mapped, its first rows rows; null when there is none that fits.
QImage mapScaledCopy(const ScaledCopy& c, QSize size, int rows) {
    if (c.path.isEmpty()) return {};
    const int fd = ::open(QFile::encodeName(c.path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    UnpackedHeader h{};
    struct stat st{};
    const bool fits = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && pread(fd, &h, sizeof h, 0) == ssize_t(sizeof h) &&
                      unpackedHeaderValid(h, qint64(st.st_size)) && h.reserved[0] == c.sourceSize &&
                      h.reserved[1] == c.sourceTime && h.reserved[2] == c.permille &&
                      QSize(int(h.width), int(h.height)) == size && rows <= int(h.height);
    if (!fits) {
        ::close(fd);
        return {};
    }
    const std::size_t length = sizeof h + std::size_t(h.width) * 4 * std::size_t(rows);
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (base == MAP_FAILED) return {};
    return mappedImage(base, length, sizeof h, int(h.width), rows);
}

// Writes the copy in one step (a running program may have the old one mapped).
bool writeScaledCopy(const ScaledCopy& c, const QImage& img) {
    if (c.path.isEmpty() || img.format() != QImage::Format_RGB32 || !QDir().mkpath(QFileInfo(c.path).path()))
        return false;
    UnpackedHeader h{};
    std::memcpy(h.magic, UnpackedMagic, sizeof h.magic);
    h.byteOrder = ByteOrderMark;
    h.width = std::uint32_t(img.width());
    h.height = std::uint32_t(img.height());
    h.reserved[0] = c.sourceSize;
    h.reserved[1] = c.sourceTime;
    h.reserved[2] = c.permille;
    QSaveFile f(c.path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(reinterpret_cast<const char*>(&h), sizeof h);
    for (int y = 0; y < img.height(); ++y) f.write(reinterpret_cast<const char*>(img.constScanLine(y)), qint64(img.width()) * 4);
    return f.commit();
}

}  // namespace

QImage scaledPicture(int id, double scale, int maxHeight) {
    if (scale == 1.0) return picture(id, maxHeight);
    const QString folder = pictureFolder();
    auto& held = scaledCache();
    for (const ScaledPicture& e : held)
        if (e.id == id && e.scale == scale && e.maxHeight == maxHeight && e.folder == folder) return e.image;
    // The picture's size in the program's pixels is that of its plain copy.
    QImageReader plain(QString("%1/%2.png").arg(folder).arg(id), "png");
    plain.setAutoDetectImageFormat(false);
    QSize size = plain.size();
    const bool large = size.isValid() && qint64(size.width()) * size.height() * 4 * scale * scale >= HeldFromBytes;
    const ScaledCopy copy = large ? scaledCopyOf(folder, id, scale) : ScaledCopy{};
    if (large) {
        const QSize full(toDevice(size.width(), scale), toDevice(size.height(), scale));
        const int rows = toDevice(std::min(size.height(), std::max(maxHeight, 1)), scale);
        // Each asker maps a copy of its own, as with the shipped pictures: a
        // page drawn on takes memory only for the parts it was drawn on.
        QImage mapped = mapScaledCopy(copy, full, rows);
        if (!mapped.isNull()) return mapped;
    }
    // The copy drawn for the nearest scale at or above, else the finest one.
    QImage source;
    int made = 1;
    const auto madeFor = [&](int n) {
        const QString path = QString("%1/%2@%3x.png").arg(folder).arg(id).arg(n);
        if (QFileInfo::exists(path)) {
            source = readPng(path);
            made = n;
        }
    };
    for (int n = std::max(2, int(std::ceil(scale - 1e-9))); n <= 3 && source.isNull(); ++n) madeFor(n);
    for (int n = 3; n >= 2 && source.isNull(); --n) madeFor(n);
    if (source.isNull()) {
        source = picture(id);
        made = 1;
    }
    if (source.isNull()) return {};
    // The reader gives a copy named @2x a ratio of its own; the pictures
    // here are device pixels, and the surfaces know their scale.
    source.setDevicePixelRatio(1.0);
    if (!size.isValid()) size = QSize(source.width() / made, source.height() / made);
    const QSize target(toDevice(size.width(), scale), toDevice(size.height(), scale));
    if (source.size() != target) source = source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int rows = toDevice(std::min(size.height(), std::max(maxHeight, 1)), scale);
    source = source.convertToFormat(QImage::Format_RGB32);
    // Kept for the next start, and used from the file now, so that its
    // pixels are the file cache's rather than this program's own.
    if (large && writeScaledCopy(copy, source)) {
        QImage mapped = mapScaledCopy(copy, source.size(), rows);
        if (!mapped.isNull()) return mapped;
    }
    if (source.height() > rows || !source.isDetached()) source = ownCopy(source, rows);
    held.push_back({id, maxHeight, scale, folder, source});
    if (held.size() > 1) held.pop_front();
    return source;
}

}  // namespace plat::qt

namespace plat {

void prefetchPictures(const int* ids, int count, int maxHeight) {
    // Above scale 1 the pictures are read at their own scale when asked for.
    if (qt::backend().surfaceScale != 1.0) return;
    auto& c = qt::cache();
    std::lock_guard lock(c.m);
    for (int i = 0; i < count; ++i) {
        // An unpacked picture is mapped when asked for: nothing to do ahead.
        if (c.entries.count(ids[i]) || qt::hasUnpacked(ids[i])) continue;
        c.entries[ids[i]].maxHeight = maxHeight;
        c.queue.push_back(ids[i]);
    }
    if (c.running == 0 && !c.queue.empty()) {
        if (!std::exchange(c.joinedAtExit, true)) std::atexit([] { qt::cache().join(); });
        // Finished workers no longer need the lock, so joining them here is safe.
        for (auto& w : c.workers) {
            if (w.joinable()) w.join();
            ++c.running;
            w = std::thread([&c] { c.run(); });
        }
    }
}

}  // namespace plat

namespace plat {

void cancelPrefetch() {
    qt::finishFontPrefetch(true);
    auto& c = qt::cache();
    {
        std::lock_guard lock(c.m);
        for (int id : c.queue) c.entries.erase(id);
        c.queue.clear();
    }
    c.join();
    std::lock_guard lock(c.m);
    c.entries.clear();
    c.lastDecoded.clear();
    qt::scaledCache().clear();
}

}  // namespace plat
