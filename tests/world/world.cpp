// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/world/world.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/core/dispatch.h"
#include "app/core/startup.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/services.h"
#include "platform/session.h"
#include "platform/store.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace fs = std::filesystem;

namespace world {

// Prepares the window backend, a temporary site and a scripted user, runs the program on them and
// takes it all down again. The backend comes first and lasts for the process, while sites and
// program states come and go. The environment, current folder and settings store belong to the
// whole process, so one site is in use at a time. At the end the order is endProgram,
// resetPlatform, removeSite, so that the process has left the folder before it is deleted.
bool startBackend(bool offscreen, int argc, char** argv) {
    // The platform must be chosen before the first Qt object exists.
    if (offscreen) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The static runs initBackend on the first call alone; later calls return that result whatever
    // their arguments.
    static bool made = plat::initBackend(argc, argv);
    return made;
}

Site makeSite(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/klemmora-" + name + "-XXXXXX";
    // mkdtemp writes the chosen letters into tmpl itself, so the paths below are built from the
    // real name.
    if (!mkdtemp(tmpl.data())) return {};
    Site s{tmpl, tmpl + "/work", tmpl + "/config"};
    fs::create_directories(s.work);
    fs::create_directories(s.config);
    setenv("XDG_DATA_HOME", (s.root + "/data").c_str(), 1);
    // Pictures made for a screen's scale are kept there.
    setenv("XDG_CACHE_HOME", (s.root + "/cache").c_str(), 1);
    plat::storeUseFolder(s.config);
    plat::setCurrentDir(s.work);
    return s;
}

void makeWorkFolders(const Site& site) {
    fs::create_directories(site.work + "/dailytask");
    fs::create_directories(site.work + "/stats");
}

void nameWorkDir(const Site& site) {
    plat::storeWriteString("wkdir", site.work);
    plat::storeSync();
}

void removeSite(const Site& site) {
    if (site.root.empty()) return;
    std::error_code ec;
    // Deleting entries needs write and search rights on their folder. The error code keeps a
    // failure here from throwing during clean-up.
    fs::permissions(site.root, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(site.root, ec);
}

void installQuietUser(plat::ScriptedUser& user, int boxAnswer) {
    user.messageBox = [boxAnswer](const plat::MessageBoxSpec&) { return boxAnswer; };
    user.menu = [](const plat::Menu&, plat::Point) { return 0; };
    user.dialog = [](plat::Dialog& d) {
        d.press(plat::IdCancel);
        return d.result;
    };
    user.openFile = [](const plat::OpenFileSpec&, std::string&, std::string&) { return false; };
    plat::setScriptedUser(&user);
    plat::setUrlSink([](const std::string&) {});
}

bool startProgram(App& a) {
    startupLoad(a);
    if (!createMainWindowSequence(a)) return false;
    dispatch(a, {plat::EventKind::SetFocus});
    return true;
}

void endProgram(std::unique_ptr<App>& app) {
    // The timers stop before the state goes, so that none fires into a program already freed.
    for (int id : {TimerCountdown, TimerUpdateCheck, TimerNotice}) plat::killTimer(id);
    app.reset();
    plat::closeTimerWindow(nullptr);
    plat::closeNoticeWindow();
    plat::destroyMainWindow();
    plat::processEvents();
}

void resetPlatform() {
    plat::resetBackend();
    plat::setCurrentDir("/tmp");
}

}  // namespace world

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // A file that cannot be opened gives an empty string, the same as an empty file.
    return ss.str();
}

void writeBytes(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
