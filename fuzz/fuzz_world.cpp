// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz/fuzz_world.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "platform/files.h"
#include "platform/services.h"
#include "platform/testing.h"
#include "tests/world/world.h"

namespace fs = std::filesystem;

namespace {

FuzzWorld* theWorld = nullptr;

// Only the temporary folder goes; the program state stays reachable until
// the process ends, as the window of a running program does.
void removeRoot() {
    if (!theWorld) return;
    std::error_code ec;
    fs::remove_all(theWorld->root, ec);
}

int answerBox(FuzzWorld& w, const plat::MessageBoxSpec& s) {
    ++w.boxesShown;
    if ((s.flags & plat::MbButtonsMask) == plat::MbOk) return plat::IdOk;
    bool yes = w.answerBits & 1u;
    w.answerBits >>= 1;
    return yes ? plat::IdYes : plat::IdNo;
}

void scriptUser(FuzzWorld& w) {
    world::installQuietUser(w.user, plat::IdNo);
    w.user.messageBox = [&w](const plat::MessageBoxSpec& s) { return answerBox(w, s); };
    w.user.menu = [&w](const plat::Menu&, plat::Point) { return std::exchange(w.menuChoice, 0); };
    w.user.openFile = [&w](const plat::OpenFileSpec&, std::string& path, std::string& title) {
        if (w.fileToOpen.empty()) return false;
        path = w.fileToOpen;
        title = fs::path(path).filename().string();
        return true;
    };
}

FuzzWorld* startWorld() {
    world::startBackend(true);
    auto* w = new FuzzWorld;
    fs::path caller = fs::current_path();
    world::Site site = world::makeSite("fuzz");
    if (site.root.empty()) fuzzFailure("cannot make the temporary folder", __FILE__, __LINE__);
    w->root = site.root;
    w->work = site.work;
    w->config = site.config;
    world::makeWorkFolders(site);
    fs::create_directories(w->work + "/dailytask/2026/12");
    plat::setClockOverride(plat::LocalTime{2026, 12, 13, 10, 0, 0});
    scriptUser(*w);
    world::nameWorkDir(site);
    w->app = std::make_unique<App>();
    if (!world::startProgram(*w->app)) fuzzFailure("the main window could not be made", __FILE__, __LINE__);
    // The program keeps absolute paths; libFuzzer's relative corpus and
    // artifact paths need the caller's folder back.
    plat::setCurrentDir(caller.string());
    return w;
}

}  // namespace

// Every target that uses the world starts it before the first input, so
// that the start-up is not charged to an input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzWorld();
    return 0;
}

FuzzWorld& fuzzWorld() {
    if (!theWorld) {
        theWorld = startWorld();
        std::atexit(removeRoot);
    }
    return *theWorld;
}

void writeInputFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) fuzzFailure(("cannot write " + path).c_str(), __FILE__, __LINE__);
}

void fuzzFailure(const char* what, const char* file, int line) {
    std::fprintf(stderr, "==FUZZ CHECK FAILED== %s:%d: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}
