// Klemmora's real start-up, reporting the moment of its first painted frame.
#include <cstdio>
#include <ctime>

#include "app/app.h"
#include "app/dispatch.h"
#include "app/startup.h"
#include "platform/events.h"
#include "platform/window.h"
#include "tests/world/world.h"

namespace {
double monotonicMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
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
    plat::setDispatcher([&](const plat::Event& e) {
        std::string r = dispatch(a, e);
        if (e.kind == plat::EventKind::Paint && !painted) {
            painted = true;
            std::printf("FIRSTFRAME %.3f\n", monotonicMs());
            std::fflush(stdout);
            plat::postQuit(0);
        }
        return r;
    });
    plat::showMainWindow();
    return plat::runMessageLoop();
}
