// SPDX-License-Identifier: GPL-3.0-or-later
// Folders and files watched for another program's changes (a sync tool
// delivering another machine's edits). A file replaced by a rename is a new
// file, which its folder's watch sees; a file written in place is seen by
// its own. The program then checks its files itself. Several changes close
// together are handled once.
#include <QApplication>
#include <QFileSystemWatcher>
#include <QStringList>
#include <QTimer>
#include <memory>

#include "platform/files.h"
#include "platform/qt/qt_state.h"

namespace plat {

namespace {

// Enough for a sync tool's write, rename and touch to be seen as one change.
constexpr int SettleMs = 150;

}  // namespace

namespace qt {

struct PathWatch {
    QFileSystemWatcher watcher;
    QTimer settle;
    std::function<void()> changed;
};

}  // namespace qt

namespace {

using Watch = qt::PathWatch;

// Only the UI thread watches; the record goes with the last call.
std::shared_ptr<Watch>& watch() { return qt::backend().watch; }

}  // namespace

void watchPaths(const std::vector<std::string>& folders, std::function<void()> changed) {
    auto& w = watch();
    if (folders.empty() || !changed) {
        w.reset();
        return;
    }
    if (!w) {
        w = std::make_shared<Watch>();
        w->settle.setSingleShot(true);
        Watch* raw = w.get();
        QObject::connect(&w->settle, &QTimer::timeout, [raw] {
            // A box, menu or dialog answers about the page as it showed it
            // (a done mark to take back, a line to cut): the change is
            // looked at once it is closed and its answer has been acted on,
            // which comes after its window has gone.
            if (qt::backend().modalRuns > 0 || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
                raw->settle.start(SettleMs);
                return;
            }
            // The handler may watch other folders, which replaces nothing
            // but the lists: it is called on a copy.
            auto fn = raw->changed;
            if (fn) fn();
        });
        QObject::connect(&w->watcher, &QFileSystemWatcher::directoryChanged, [raw] { raw->settle.start(SettleMs); });
        QObject::connect(&w->watcher, &QFileSystemWatcher::fileChanged, [raw] { raw->settle.start(SettleMs); });
    }
    w->changed = std::move(changed);
    QStringList wanted;
    for (const auto& f : folders) wanted << QString::fromLocal8Bit(f.data(), static_cast<qsizetype>(f.size()));
    QStringList old = w->watcher.directories() + w->watcher.files();
    for (const QString& d : old)
        if (!wanted.contains(d)) w->watcher.removePath(d);
    for (const QString& d : wanted)
        if (!old.contains(d)) w->watcher.addPath(d);
}

}  // namespace plat
