#include "fuzz/fuzz_world.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "app/dispatch.h"
#include "app/startup.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/window.h"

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

std::string makeRoot() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/klemmora-fuzz-XXXXXX";
    if (!mkdtemp(tmpl.data())) fuzzFailure("cannot make the temporary folder", __FILE__, __LINE__);
    return tmpl;
}

int answerBox(FuzzWorld& w, const plat::MessageBoxSpec& s) {
    ++w.boxesShown;
    if ((s.flags & plat::MbButtonsMask) == plat::MbOk) return plat::IdOk;
    bool yes = w.answerBits & 1u;
    w.answerBits >>= 1;
    return yes ? plat::IdYes : plat::IdNo;
}

void scriptUser(FuzzWorld& w) {
    w.user.messageBox = [&w](const plat::MessageBoxSpec& s) { return answerBox(w, s); };
    w.user.menu = [&w](const plat::Menu&, plat::Point) { return std::exchange(w.menuChoice, 0); };
    w.user.dialog = [](plat::Dialog& d) {
        d.press(plat::IdCancel);
        return d.result;
    };
    w.user.openFile = [&w](const plat::OpenFileSpec&, std::string& path, std::string& title) {
        if (w.fileToOpen.empty()) return false;
        path = w.fileToOpen;
        title = fs::path(path).filename().string();
        return true;
    };
    plat::setScriptedUser(&w.user);
    plat::setUrlSink([](const std::string&) {});
}

FuzzWorld* startWorld() {
    // The platform must be chosen before the first Qt object exists.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    plat::initBackend(0, nullptr);
    auto* w = new FuzzWorld;
    fs::path caller = fs::current_path();
    w->root = makeRoot();
    w->work = w->root + "/work";
    w->config = w->root + "/config";
    fs::create_directories(w->work + "/dailytask/2026/12");
    fs::create_directories(w->work + "/stats");
    fs::create_directories(w->config);
    setenv("XDG_DATA_HOME", (w->root + "/data").c_str(), 1);
    plat::storeUseFolder(w->config);
    plat::setCurrentDir(w->work);
    plat::setClockOverride(plat::LocalTime{2026, 12, 13, 10, 0, 0});
    scriptUser(*w);
    plat::storeWriteString("wkdir", w->work);
    plat::storeSync();
    w->app = std::make_unique<App>();
    startupLoad(*w->app);
    if (!createMainWindowSequence(*w->app)) fuzzFailure("the main window could not be made", __FILE__, __LINE__);
    dispatch(*w->app, {plat::EventKind::SetFocus});
    // The program keeps absolute paths; libFuzzer's relative corpus and
    // artifact paths need the caller's folder back.
    plat::setCurrentDir(caller.string());
    return w;
}

}  // namespace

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
