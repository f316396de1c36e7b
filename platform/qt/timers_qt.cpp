// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTimer>

#include "platform/qt/qt_state.h"
#include "platform/testing.h"
#include "platform/window.h"

using plat::Event;
using plat::EventKind;
using plat::qt::backend;
using plat::qt::dispatch;

namespace plat::qt {

// Keeps one QTimer per program id in the backend's map, made on the first start and reused after
// that, and passes its timeout to the dispatcher as a Timer event. Starting or stopping an id
// first ends a seconds display that runs on it, because that display re-arms the same QTimer.
void fireTimer(int id) {
    // While this is set, setX11Title leaves out its own flush.
    backend().gatheringRepaints = true;
    dispatch(Event{EventKind::Timer, id});
    releaseRepaints(true);
}

QTimer* runningTimer(int id) {
    auto& b = backend();
    auto it = b.timers.find(id);
    return it != b.timers.end() && it->second && it->second->isActive() ? it->second : nullptr;
}

}  // namespace plat::qt

namespace plat {

bool setTimer(int id, int ms) {
    auto& b = backend();
    if (!b.app) return false;
    // The program takes its timer back from whatever showed its seconds.
    qt::interruptSecondsOfTimer(id);
    QTimer*& t = b.timers[id];
    if (!t) {
        t = new QTimer;
        t->setTimerType(Qt::PreciseTimer);
        QObject::connect(t, &QTimer::timeout, [id] { qt::fireTimer(id); });
    }
    t->start(ms);
    return true;
}

void killTimer(int id) {
    auto& b = backend();
    qt::interruptSecondsOfTimer(id);
    auto it = b.timers.find(id);
    if (it != b.timers.end() && it->second) it->second->stop();
}

bool timerActive(int id) { return qt::runningTimer(id) != nullptr; }

// A stopped timer still reports its last interval; an id without a timer gives 0.
int timerInterval(int id) {
    auto& b = backend();
    auto it = b.timers.find(id);
    return it != b.timers.end() && it->second ? it->second->interval() : 0;
}

}  // namespace plat
