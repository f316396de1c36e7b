// SPDX-License-Identifier: GPL-3.0-or-later
// Prints Klemmora's figures: start-up to the first painted frame and peak
// memory against a bare Qt window, the cost of typing, pasting and one timer
// tick, and the CPU time and accuracy of a real Pomodoro; the four figures
// with limits are printed last, each beside its limit.
// Run it through bench/run.sh, which builds it and starts it under a virtual
// X server so the windows are real.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/dispatch.h"
#include "app/core/startup.h"
#include "app/countdown/timer.h"
#include "app/editing/clipboard.h"
#include "app/files/daily_task.h"
#include "app/files/inventory_file.h"
#include "app/files/month_stats.h"
#include "app/state/app.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/testing.h"
#include "platform/tray.h"
#include "platform/window.h"
#include "storage/daily_task_name.h"
#include "storage/month_stats.h"
#include "tests/world/world.h"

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
    std::string out;
};

// The settings file every launch starts from. The program counts its starts
// there and asks for a donation at every 28th, with a box nobody answers
// here; each launch therefore starts from the same count.
std::string confPath, confText;

void useSettings(const std::string& root, const std::string& workDir, const std::string& settings = "") {
    confPath = root + "/config/Klemmora/klemmora.conf";
    confText = "[General]\nsgcn=1\nwkdir=" + workDir + "\n" + (settings.empty() ? "" : "[settings]\n" + settings);
    std::ofstream(confPath) << confText;
}

// Starts a program, waits for its first-frame line and its end.
Launch launch(const std::string& program) {
    if (!confPath.empty()) std::ofstream(confPath) << confText;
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
    waitpid(pid, &status, 0);
    Launch l;
    auto at = out.find("FIRSTFRAME ");
    if (at != std::string::npos) l.firstFrameMs = std::atof(out.c_str() + at + 11) - t0;
    // The program's own figure: rusage would count this benchmark's memory,
    // which the child was forked with, as the child's.
    auto peak = out.find("PEAKKB ");
    l.peakKb = peak == std::string::npos ? -1 : std::atol(out.c_str() + peak + 7);
    l.out = out;
    return l;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * (v.size() - 1))];
}

// What the figures are held against, filled in as they are measured.
struct Figures {
    double startupRatio = -1, memoryMb = -1, cpuPerMinute = -1, endOff = -1e9;
    double readyMb = -1, pomodoroMb = -1, bareMb = -1;
    int runMinutes = 0;
    bool tray = false;
};

void startupFigures(const std::string& dir, int runs, Figures& f) {
    struct Row {
        const char* name;
        std::string program;
        std::vector<double> ms, kb;
    } rows[] = {{"bare Qt window", dir + "/bare_window", {}, {}}, {"Klemmora", dir + "/klemmora_firstframe", {}, {}}};
    launch(rows[0].program);  // warm the file cache
    f.tray = launch(rows[1].program).out.find("TRAY 1") != std::string::npos;
    for (int i = 0; i < runs; ++i)
        for (auto& r : rows) {
            Launch l = launch(r.program);
            r.ms.push_back(l.firstFrameMs);
            r.kb.push_back(static_cast<double>(l.peakKb));
        }
    std::printf("Start-up to first painted frame (median of %d runs) and peak memory (Klemmora's once the\n"
                "Activity Inventory and the tray icon are ready too):\n",
                runs);
    for (auto& r : rows)
        std::printf("  %-16s %8.1f ms   %7.1f MB\n", r.name, median(r.ms), median(r.kb) / 1024.0);
    f.startupRatio = median(rows[1].ms) / median(rows[0].ms);
    f.bareMb = median(rows[0].kb) / 1024.0;
    f.readyMb = median(rows[1].kb) / 1024.0;
    f.memoryMb = f.readyMb - f.bareMb;
    std::printf("  ratio            %8.2f x    %+7.1f MB\n", f.startupRatio, f.memoryMb);
}

void typingFigures() {
    App a;
    world::startProgram(a);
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
                median(us), percentile(us, 0.9), static_cast<unsigned long long>(pixels));
}

std::string pasteText(const char* kind, std::size_t n) {
    std::string s;
    s.reserve(n + 64);
    std::uint32_t seed = 12345;
    for (int i = 0; s.size() < n; ++i) {
        if (kind[0] == 'l') s += "task " + std::to_string(i) + " of a very long list\r\n";
        else if (kind[0] == 'o') s += "lorem ipsum dolor ";
        else if (kind[0] == 'x') s += "x\b";
        else {
            seed = seed * 1664525u + 1013904223u;
            char c = static_cast<char>(seed >> 24);
            s.push_back(c ? c : 'z');  // a zero byte would end the text
        }
    }
    s.resize(n);
    return s;
}

// Pasting 10 MiB from the clipboard onto the To-do Sheet, through the paste
// command, against the character path that typed every byte before.
void pasteFigures() {
    App a;
    world::startProgram(a);
    auto freshSheet = [&a] {
        a.sheetModified = false;
        sendCommand(a, CmdNewList);
    };
    const std::size_t tenMiB = 10u << 20;
    std::printf("Pasting 10 MiB onto an empty To-do Sheet (median of 5, clipboard read included):\n");
    for (const char* kind : {"lines (CR LF)", "one long line", "random bytes (backspaces to the end)",
                             "x, backspace, ... in a 40-character line"}) {
        std::string text = pasteText(kind, tenMiB);
        std::vector<double> ms;
        for (int i = 0; i < 5; ++i) {
            freshSheet();
            // The worst case: every byte shifts the rest of a long line.
            if (kind[0] == 'x') {
                for (int k = 0; k < 40; ++k) sendChar(a, static_cast<unsigned char>('a' + k % 26));
                sendKeyDown(a, plat::VkHome);
            }
            plat::clipboardSetText(text);
            auto t0 = std::chrono::steady_clock::now();
            sendCommand(a, CmdPaste);
            auto t1 = std::chrono::steady_clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        std::printf("  %-42s %8.2f ms\n", kind, median(ms));
    }
    std::string sample = pasteText("lines", 20 * 1024);
    freshSheet();
    auto t0 = std::chrono::steady_clock::now();
    typeTextByteByByte(a, sample);
    auto t1 = std::chrono::steady_clock::now();
    double perByte = std::chrono::duration<double, std::micro>(t1 - t0).count() / static_cast<double>(sample.size());
    std::printf("  byte by byte through the character path: %.1f us a byte (10 MiB: %.0f s)\n", perByte,
                perByte * static_cast<double>(tenMiB) / 1e6);
    freshSheet();
}

// One tick of a running Pomodoro: its handling, and its handling plus the
// repaint of what it invalidated.
void tickFigures() {
    App a;
    world::startProgram(a);
    plat::showMainWindow();
    for (char c : std::string("Tick tock")) sendChar(a, static_cast<unsigned char>(c));
    // Ticks come from this loop only, each one second later on the clock the
    // countdown reads.
    std::int64_t clock = plat::monotonicMs();
    plat::setMonotonicOverride(clock);
    sendCommand(a, CmdStartTimer);
    std::vector<double> handle, withPaint;
    for (int i = 0; i < 1400; ++i) {
        plat::setMonotonicOverride(clock += 1000);
        auto t0 = std::chrono::steady_clock::now();
        dispatch(a, {plat::EventKind::Timer, 400});
        auto t1 = std::chrono::steady_clock::now();
        plat::killTimer(400);
        plat::processEvents();
        auto t2 = std::chrono::steady_clock::now();
        handle.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        withPaint.push_back(std::chrono::duration<double, std::micro>(t2 - t0).count());
    }
    sendCommand(a, CmdStopTimer);
    plat::setMonotonicOverride(std::nullopt);
    std::printf("One tick of a running Pomodoro (1400 ticks):\n");
    std::printf("  handling: median %.1f us, 99th percentile %.1f us; with the repaint: median %.1f us\n",
                median(handle), percentile(handle, 0.99), median(withPaint));
}

void writeMonthOfFiles(const std::string& work, int year, int month) {
    App a;
    a.workDir = work;
    for (int r = 0; r < 25; ++r)
        if (r != 12) std::snprintf(a.todo.lines.lineText[r], LineBytes, "Task number %d of a busy day", r);
    for (int r = 0; r < 24; ++r) {
        a.todo.scores.cell[r][0] = 'X';
        a.todo.scores.cell[r][1] = '\'';
        a.todo.scores.count[r] = 2;
    }
    for (int day = 1; day <= 31; ++day) {
        std::string dir = work + "/dailytask/" + std::to_string(year) + "/" + std::to_string(month);
        fs::create_directories(dir);
        a.sheetFileTitle = dailyTaskFileName(year, month, day);
        plat::setClockOverride(plat::LocalTime{year, month, day, 10, 0, 0});
        saveDailyTask(a);
    }
    for (int i = 0; i < 25; ++i) std::snprintf(a.inv.lines.lineText[i], LineBytes, "Backlog item %d", i);
    saveInventory(a);
    for (auto& d : a.month.day) d = DayTally{1, 8, 2, 3, 4, 1, {}};
    a.monthStatsPath = monthStatsFileName(work, year, month);
    saveMonthStats(a);
    plat::setClockOverride(std::nullopt);
}

void storageFigures(const std::string& root) {
    std::string work = root + "/month";
    plat::LocalTime now = plat::localTime();
    fs::create_directories(work + "/stats");
    writeMonthOfFiles(work, now.year, now.month);
    App a;
    a.workDir = work;
    a.dateStamp = now;
    a.todayYear = now.year;
    a.todayMonth = now.month;
    a.todayIndex = now.day - 1;
    plat::setCurrentDir(work);
    std::string title = dailyTaskFileName(now.year, now.month, now.day);
    std::string path = dailyTaskPath(work, now.year, now.month, title);
    std::vector<double> save, load;
    // The run reads today's file first, as a start does: a save over a file
    // this run never read would be one made elsewhere, and ask what to keep.
    loadStartSheet(a);
    for (int i = 0; i < 300; ++i) {
        a.sheetFileTitle = title;
        auto t0 = std::chrono::steady_clock::now();
        saveDailyTask(a);
        auto t1 = std::chrono::steady_clock::now();
        loadStartSheet(a);
        auto t2 = std::chrono::steady_clock::now();
        save.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        load.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    std::printf("One daily-task file (1766 bytes, 300 times):\n");
    std::printf("  save (written, flushed to disk, renamed): median %.0f us; load: median %.1f us\n", median(save),
                median(load));
}

void startupWithMonthFigures(const std::string& dir, const std::string& root, int runs) {
    std::string work = root + "/month";
    useSettings(root, work);
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) ms.push_back(launch(dir + "/klemmora_firstframe").firstFrameMs);
    std::printf("Start-up to first painted frame with a full month of files (31 sheets, inventory, month file):\n");
    std::printf("  median %.1f ms\n", median(ms));
    useSettings(root, root + "/work");
}

// A real Pomodoro of the given length: the CPU time of each minute and how far
// its end lies from its length in wall time.
void pomodoroFigures(const std::string& dir, const std::string& root, int minutes, Figures& f) {
    useSettings(root, root + "/work", "pomtimerminutes=" + std::to_string(minutes) + "\ntmrwndx=700\ntmrwndy=40\n");
    std::printf("A %d-minute Pomodoro in a real window with the timer window open (takes %d minutes):\n", minutes,
                minutes);
    std::fflush(stdout);
    Launch l = launch(dir + "/klemmora_pomodoro");
    auto value = [&](const std::string& key) {
        auto at = l.out.find(key);
        return at == std::string::npos ? -1.0 : std::atof(l.out.c_str() + at + key.size());
    };
    f.runMinutes = minutes;
    f.pomodoroMb = static_cast<double>(l.peakKb) / 1024.0;
    double first = value("CPUMIN 1 ");
    std::printf("  tray icon: %s\n", l.out.find("TRAY 1") != std::string::npos ? "shown" : "none (no tray host)");
    std::printf("  CPU time during its first minute (its start included): %.3f s\n", first);
    // The minutes after the first show the steady cost of a running countdown.
    double last = value("CPUMIN " + std::to_string(minutes - 1) + " ");
    if (minutes > 2 && last >= 0) {
        f.cpuPerMinute = (last - first) / (minutes - 2);
        std::printf("  CPU time per minute after that (minutes 2 to %d): %.3f s (%.3f %% of one core)\n",
                    minutes - 1, f.cpuPerMinute, f.cpuPerMinute / 60.0 * 100.0);
        // The last minute carries the end: the alarm, the notification, the box.
        std::printf("  CPU time during its last minute (its end included): %.3f s\n", value("CPU_AT_END ") - last);
    } else {
        double whole = value("CPU_AT_END ");
        f.cpuPerMinute = whole - first;
        std::printf("  CPU time during its second minute (up to its end): %.3f s (%.3f %% of one core)\n",
                    f.cpuPerMinute, f.cpuPerMinute / 60.0 * 100.0);
    }
    double length = minutes * 60.0;
    f.endOff = value("\nEND ") - length;
    std::printf("  end of the run: %.3f s after its start (length %.0f s, off by %+.3f s; limit: within 1 s)\n",
                f.endOff + length, length, f.endOff);
    std::printf("  peak memory: %.1f MB (with the notification at its end)\n", f.pomodoroMb);
    useSettings(root, root + "/work");
}

void printLimits(const Figures& f) {
    std::printf("\nFigures against their limits (tray icon %s; notifications to the session bus's daemon):\n",
                f.tray ? "in" : "missing: no tray host");
    char v[64];
    auto line = [](const char* what, const char* value, bool ok, const char* limit, const std::string& note) {
        std::printf("  %-8s %s (limit %s)%s %s\n", what, value, limit, note.c_str(), ok ? "ok" : "OVER");
    };
    std::snprintf(v, sizeof v, "%.2fx", f.startupRatio);
    line("startup", v, f.startupRatio <= 1.2, "1.2x", "");
    // On a dense screen every page picture holds the square of the ratio in
    // pixels, so the memory's limit there is higher (12 MB at ratio 2).
    const char* scale = std::getenv("QT_SCALE_FACTOR");
    const bool dense = scale && std::atof(scale) > 1.0;
    const double memoryLimit = dense ? 12.0 : 8.0;
    const char* memoryText = dense ? "+12 MB" : "+8 MB";
    std::snprintf(v, sizeof v, "%+.1f MB", f.memoryMb);
    line("memory", v, f.memoryMb <= memoryLimit, memoryText, " [ready for use, tray icon in]");
    if (f.pomodoroMb >= 0) {
        double during = f.pomodoroMb - f.bareMb;
        std::snprintf(v, sizeof v, "%+.1f MB", during);
        line("memory", v, during <= memoryLimit, memoryText, " [peak of the Pomodoro run, its notification included]");
    }
    if (f.runMinutes == 0) {
        std::printf("  cpu      not measured (quick run)\n  end      not measured (quick run)\n");
        return;
    }
    std::snprintf(v, sizeof v, "%.3f s/min", f.cpuPerMinute);
    line("cpu", v, f.cpuPerMinute <= 0.03, "0.03 s/min", "");
    std::snprintf(v, sizeof v, "%+.3f s", f.endOff);
    std::string endNote = f.runMinutes == 25 ? " [25-minute run]"
                                             : " [" + std::to_string(f.runMinutes) +
                                                   "-minute run; the 25-minute one: bench/run.sh 10 long]";
    line("end", v, f.endOff >= -1.0 && f.endOff <= 1.0, "within 1 s", endNote);
}

// A tray host (tint2) takes a few seconds to claim the tray after its start;
// figures taken before that would be without the tray icon.
void waitForTray() {
    double t0 = monotonicMs();
    while (!plat::systemTrayAvailable() && monotonicMs() - t0 < 20000) {
        plat::processEvents();
        usleep(100000);
    }
    if (plat::systemTrayAvailable()) std::printf("Tray host ready after %.1f s.\n", (monotonicMs() - t0) / 1e3);
    else std::printf("No tray host: the figures are without the tray icon.\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = fs::canonical("/proc/self/exe").parent_path().string();
    world::Site site = world::makeSite("bench");
    if (site.root.empty()) return 1;
    const std::string& root = site.root;
    world::makeWorkFolders(site);
    // The programs started below read the same settings file.
    fs::create_directories(root + "/config/Klemmora");
    useSettings(root, site.work);
    setenv("XDG_CONFIG_HOME", site.config.c_str(), 1);
    setenv("HOME", root.c_str(), 1);
    int runs = argc > 1 ? std::atoi(argv[1]) : 10;
    std::string mode = argc > 2 ? argv[2] : "";
    bool quick = mode == "quick";
    world::startBackend(false, argc, argv);
    waitForTray();
    Figures f;
    // "cpu": only the Pomodoro's CPU time, for a second run of it on another
    // desktop (bench/run.sh runs it under a window manager).
    if (mode == "cpu") {
        plat::setCurrentDir(site.work);
        pomodoroFigures(dir, root, 3, f);
        std::printf("  cpu      %.3f s/min\n", f.cpuPerMinute);
        world::removeSite(site);
        return 0;
    }
    startupFigures(dir, runs, f);

    plat::setCurrentDir(site.work);
    typingFigures();
    pasteFigures();
    tickFigures();
    storageFigures(root);
    startupWithMonthFigures(dir, root, runs);
    // Three minutes at least, so that one whole minute shows the countdown
    // alone, without its start or its end.
    if (!quick) pomodoroFigures(dir, root, mode == "long" ? 25 : 3, f);
    printLimits(f);
    world::removeSite(site);
    return 0;
}
