// SPDX-License-Identifier: GPL-3.0-or-later
// A real Pomodoro of the length stored in the settings, on a real window with
// the timer window open and, where the desktop has one, the tray icon; reports
// the CPU time used by the end of each minute and how far its end lies from
// its length in wall time.
#include <sys/resource.h>

#include <cstdio>
#include <ctime>

#include "app/core/dispatch.h"
#include "app/state/app.h"
#include "bench/peak_memory.h"
#include "platform/events.h"
#include "platform/modal.h"
#include "platform/testing.h"
#include "platform/tray.h"
#include "platform/window.h"
#include "tests/world/world.h"

namespace {

double monotonicS() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

double cpuS() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
}

constexpr int MinuteMark = 7001;  // timers of this program only
constexpr int QuitMark = 7002;

}  // namespace

int main(int argc, char** argv) {
    if (!world::startBackend(false, argc, argv)) return 1;
    double startWall = 0, startCpu = 0;
    int minutesGone = 0;
    plat::ScriptedUser user;
    world::installQuietUser(user, plat::IdNo);
    user.messageBox = [&](const plat::MessageBoxSpec& s) {
        if (s.caption == "Time-out elapsed") {
            double end = monotonicS() - startWall;
            std::printf("CPU_AT_END %.3f\nEND %.3f\n", cpuS() - startCpu, end);
            std::fflush(stdout);
            // The notification goes out meanwhile; its cost belongs to the run.
            plat::setTimer(QuitMark, 1000);
        }
        return int(plat::IdNo);
    };
    App a;
    if (!world::startProgram(a)) return 1;
    plat::setDispatcher([&](const plat::Event& e) {
        if (e.kind == plat::EventKind::Timer && e.a == MinuteMark) {
            std::printf("CPUMIN %d %.3f\n", ++minutesGone, cpuS() - startCpu);
            std::fflush(stdout);
            return std::string();
        }
        if (e.kind == plat::EventKind::Timer && e.a == QuitMark) {
            printPeakMemory();
            plat::postQuit(0);
            return std::string();
        }
        return dispatch(a, e);
    });
    plat::showMainWindow();
    for (char c : std::string("Write the yearly summary")) sendChar(a, static_cast<unsigned char>(c));
    // Let the window settle before measuring.
    double settle = monotonicS();
    while (monotonicS() - settle < 1.0) plat::processEvents();
    std::printf("TRAY %d\n", plat::trayIconExists() && plat::systemTrayAvailable() ? 1 : 0);
    startCpu = cpuS();
    startWall = monotonicS();
    sendCommand(a, CmdStartTimer);
    plat::setTimer(MinuteMark, 60000);
    return plat::runMessageLoop();
}
