// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/world/copies.h"

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/store.h"
#include "platform/testing.h"

namespace fs = std::filesystem;

// Sets up the folders and settings of a program copy, derives its environment and arguments, and
// keeps the children started from them. The settings store in use is one setting shared by the
// whole process, so writing or reading a copy's values switches to its folder and then back to
// homeStore. The children find the same store through XDG_CONFIG_HOME.
CopySite makeCopySite(const std::string& folder, const std::string& work, const std::string& homeStore,
                      const StoreValues& settings) {
    CopySite s{work, folder + "/config", folder + "/run"};
    fs::create_directories(s.config);
    fs::create_directories(s.run);
    chmod(s.run.c_str(), 0700);
    plat::storeUseFolder(s.config);
    plat::storeWriteString("wkdir", s.work);
    for (const auto& [name, value] : settings) plat::storeWriteString(name, value);
    plat::storeSync();
    plat::storeUseFolder(homeStore);
    return s;
}

// Both names are also unset, so that the inherited values do not stand beside the new ones.
ChildEnv copyEnvironment(const CopySite& site) {
    return {{"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}, {"XDG_CONFIG_HOME=" + site.config, "XDG_RUNTIME_DIR=" + site.run}};
}

std::string storedValueOf(const CopySite& site, const std::string& name, const std::string& homeStore) {
    plat::storeUseFolder(site.config);
    std::string v;
    plat::storeReadString(name, v);
    plat::storeUseFolder(homeStore);
    return v;
}

std::vector<std::string> sessionArgs(const std::string& helper, const std::string& mode, const std::string& text) {
    std::vector<std::string> a{helper, "2026", "12", "13", mode};
    if (!text.empty()) a.push_back(text);
    return a;
}

// A deque keeps earlier references valid when further children are added at its end.
Child& Children::start(const std::vector<std::string>& argv, const ChildEnv& env) {
    started_.push_back(startChild(argv, env));
    return started_.back();
}

void Children::endAll() {
    for (Child& c : started_)
        if (c.pid > 0) killChild(c, SIGKILL);
}
