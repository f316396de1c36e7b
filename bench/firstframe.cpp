// SPDX-License-Identifier: GPL-3.0-or-later
// Klemmora's real start-up, reporting the moment of its first painted frame;
// it ends once what start-up leaves for after that frame is done too (the
// Activity Inventory made ahead, the tray icon where the desktop has a
// tray), so its peak memory is that of a program ready for use.
#include <cstdio>
#include <ctime>

#include "app/core/dispatch.h"
#include "app/core/startup.h"
#include "app/state/app.h"
#include "bench/peak_memory.h"
#include "platform/events.h"
#include "platform/tray.h"
#include "platform/window.h"
#include "tests/world/world.h"

namespace {
double monotonicMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

constexpr int ReadyPoll = 7002;  // a timer of this program only
constexpr int PollMs = 10;
constexpr int GiveUpPolls = 300;

bool ready(const App& a) {
    bool pages = a.gfx.pageReady[PageInventory];
    return pages && (a.tray.created || !plat::systemTrayAvailable());
}
}  // namespace

int main(int argc, char** argv) {
    if (!world::startBackend(false, argc, argv)) return 1;
    // The program's own start, as app/main makes it, without the focus a
    // test gives the window.
    App a;
    startupLoad(a);
    if (!createMainWindowSequence(a)) return 1;
    bool painted = false;
    int polls = 0;
    plat::setDispatcher([&](const plat::Event& e) {
        if (e.kind == plat::EventKind::Timer && e.a == ReadyPoll) {
            if (ready(a) || ++polls > GiveUpPolls) {
                plat::killTimer(ReadyPoll);
                std::printf("READY %.3f\nTRAY %d\n", monotonicMs(), a.tray.created ? 1 : 0);
                std::fflush(stdout);
                printPeakMemory();
                plat::postQuit(0);
            }
            return std::string();
        }
        std::string r = dispatch(a, e);
        if (e.kind == plat::EventKind::Paint && !painted) {
            painted = true;
            std::printf("FIRSTFRAME %.3f\n", monotonicMs());
            std::fflush(stdout);
            plat::setTimer(ReadyPoll, PollMs);
        }
        return r;
    });
    plat::showMainWindow();
    return plat::runMessageLoop();
}
