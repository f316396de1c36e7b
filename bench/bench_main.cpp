// Prints Klemmora's figures: start-up to the first painted frame and peak
// memory against a bare Qt window, and the cost of typing one character.
// Run it through bench/run.sh, which builds it and starts it under a virtual
// X server so the windows are real.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/dispatch.h"
#include "app/startup.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/store.h"
#include "platform/window.h"
#include "bench/bench_parts.h"

namespace fs = std::filesystem;

namespace {

double monotonicMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Launch {
    double firstFrameMs = -1;
    long peakKb = 0;
};

// Starts a program, waits for its first-frame line and its end.
Launch launch(const std::string& program) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    double t0 = monotonicMs();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        execl(program.c_str(), program.c_str(), nullptr);
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    Launch l;
    auto at = out.find("FIRSTFRAME ");
    if (at != std::string::npos) l.firstFrameMs = std::atof(out.c_str() + at + 11) - t0;
    l.peakKb = ru.ru_maxrss;
    return l;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void startupFigures(const std::string& dir, int runs) {
    struct Row {
        const char* name;
        std::string program;
        std::vector<double> ms, kb;
    } rows[] = {{"bare Qt window", dir + "/bare_window", {}, {}}, {"Klemmora", dir + "/klemmora_firstframe", {}, {}}};
    launch(rows[0].program);  // warm the file cache
    launch(rows[1].program);
    for (int i = 0; i < runs; ++i)
        for (auto& r : rows) {
            Launch l = launch(r.program);
            r.ms.push_back(l.firstFrameMs);
            r.kb.push_back(static_cast<double>(l.peakKb));
        }
    std::printf("Start-up to first painted frame (median of %d runs) and peak memory:\n", runs);
    for (auto& r : rows)
        std::printf("  %-16s %8.1f ms   %7.1f MB\n", r.name, median(r.ms), median(r.kb) / 1024.0);
    std::printf("  ratio            %8.2f x    %+7.1f MB\n", median(rows[1].ms) / median(rows[0].ms),
                (median(rows[1].kb) - median(rows[0].kb)) / 1024.0);
}

void typingFigures() {
    App a;
    startupLoad(a);
    createMainWindowSequence(a);
    dispatch(a, {plat::EventKind::SetFocus});
    for (int i = 0; i < 40; ++i) sendChar(a, static_cast<unsigned char>('a' + i % 26));
    std::vector<double> us;
    std::uint64_t pixels = 0;
    for (int i = 0; i < 2000; ++i) {
        sendKeyDown(a, plat::VkHome);
        for (int k = 0; k < 20; ++k) sendKeyDown(a, plat::VkRight);
        std::uint64_t before = plat::invalidatedPixels();
        auto t0 = std::chrono::steady_clock::now();
        sendChar(a, 'm');
        auto t1 = std::chrono::steady_clock::now();
        pixels = plat::invalidatedPixels() - before;
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        sendChar(a, '\b');
    }
    std::printf("One typed character in the middle of a 40-character line:\n");
    std::printf("  median %.1f us, 90th percentile %.1f us; %llu pixels invalidated (21 character cells + 30 x 31)\n",
                median(us), [&] {
                    auto v = us;
                    std::sort(v.begin(), v.end());
                    return v[v.size() * 9 / 10];
                }(),
                static_cast<unsigned long long>(pixels));
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = fs::canonical("/proc/self/exe").parent_path().string();
    std::string root = fs::temp_directory_path() / ("klemmora-bench-" + std::to_string(getpid()));
    fs::create_directories(root + "/work/dailytask");
    fs::create_directories(root + "/work/stats");
    fs::create_directories(root + "/config/Klemmora");
    std::ofstream(root + "/config/Klemmora/klemmora.conf") << "[General]\nwkdir=" << root << "/work\n";
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("HOME", root.c_str(), 1);
    int runs = argc > 1 ? std::atoi(argv[1]) : 10;
    startupFigures(dir, runs);

    plat::initBackend(argc, argv);
    plat::storeUseFolder(root + "/config");
    typingFigures();
    runMoreFigures(root);
    fs::remove_all(root);
    return 0;
}
