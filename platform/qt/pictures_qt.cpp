// The shipped pictures, decoded on a background thread when asked ahead,
// because decoding the large page skins is most of the start-up time.
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/qt/fonts_qt.h"
#include "platform/qt/qt_state.h"
#include "platform/surface.h"

namespace plat::qt {

namespace {

// Pictures are read from the folder shipped next to the program when there
// is one: a file is read in small pieces, while the copies built into the
// program stay in memory once touched. The built-in copies are the fallback.
const QString& pictureFolder() {
    static const QString folder = [] {
        QString app = QCoreApplication::applicationDirPath();
        for (const QString& dir : {app + "/pictures", app + "/../share/klemmora/pictures"})
            if (QFileInfo::exists(dir + "/107.png")) return dir;
        return QString(":/pictures");
    }();
    return folder;
}

QImage decode(int id, int maxHeight) {
    QImageReader reader(QString("%1/%2.png").arg(pictureFolder()).arg(id));
    QImage img = reader.read();
    if (img.isNull()) return img;
    if (img.format() != QImage::Format_RGB32) img = img.convertToFormat(QImage::Format_RGB32);
    if (img.height() > maxHeight) img = img.copy(0, 0, img.width(), maxHeight);
    return img;
}

struct Decoded {
    QImage image;
    int maxHeight = 0;
    bool done = false;
};

struct PictureCache {
    std::mutex m;
    std::condition_variable cv;
    std::map<int, Decoded> entries;
    std::deque<int> queue;
    // Two workers: the machine's cores decode the large skins side by side.
    std::thread workers[2];
    int running = 0;  // workers still taking from the queue

    ~PictureCache() {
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

PictureCache& cache() {
    static PictureCache c;
    return c;
}

}  // namespace

QImage picture(int id, int maxHeight) {
    auto& c = cache();
    std::unique_lock lock(c.m);
    auto it = c.entries.find(id);
    if (it != c.entries.end()) {
        c.cv.wait(lock, [&] { return it->second.done; });
        QImage img = std::move(it->second.image);
        c.entries.erase(it);
        lock.unlock();
        if (img.height() > maxHeight) img = img.copy(0, 0, img.width(), maxHeight);
        return img;
    }
    lock.unlock();
    return decode(id, maxHeight);
}

}  // namespace plat::qt

namespace plat {

void prefetchPictures(const int* ids, int count, int maxHeight) {
    auto& c = qt::cache();
    std::lock_guard lock(c.m);
    for (int i = 0; i < count; ++i) {
        if (c.entries.count(ids[i])) continue;
        c.entries[ids[i]].maxHeight = maxHeight;
        c.queue.push_back(ids[i]);
    }
    if (c.running == 0 && !c.queue.empty()) {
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
    qt::finishFontWarmUp();
    auto& c = qt::cache();
    {
        std::lock_guard lock(c.m);
        for (int id : c.queue) c.entries.erase(id);
        c.queue.clear();
    }
    for (auto& w : c.workers)
        if (w.joinable()) w.join();
    std::lock_guard lock(c.m);
    c.entries.clear();
}

}  // namespace plat
