// SPDX-License-Identifier: GPL-3.0-or-later
// Copies of the program run as child processes, each with a settings store
// and a runtime folder of its own, as one user's desktop (or one machine of
// several that share a synced working folder) gives them; and the set of
// children a test starts, so that none outlives it.
#pragma once
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "tests/world/child_process.h"

// How long a wait on a child may take: only against a hang, no test depends on speed.
constexpr int ChildGuardMs = 60000;

// Where a copy runs: the working folder its settings name, its settings
// store (XDG_CONFIG_HOME) and its runtime folder (XDG_RUNTIME_DIR), which
// only the user can enter.
struct CopySite {
    std::string work, config, run;
};

using StoreValues = std::vector<std::pair<std::string, std::string>>;

// Makes folder/config and folder/run and writes into that store the working
// folder and the settings given, as the set-up program and earlier runs
// would; this process's store is then homeStore again.
CopySite makeCopySite(const std::string& folder, const std::string& work, const std::string& homeStore,
                      const StoreValues& settings = {});
// This process's environment with the copy's settings store and runtime folder.
ChildEnv copyEnvironment(const CopySite& site);
// A value the copy's settings store holds ("" where none); this process's
// store is then homeStore again.
std::string storedValueOf(const CopySite& site, const std::string& name, const std::string& homeStore);

// The session helper's arguments: a session on 13 December 2026 in one of
// its modes, with the text it types.
std::vector<std::string> sessionArgs(const std::string& helper, const std::string& mode, const std::string& text = {});

// The children a test starts. They live as long as the set, so that the end
// of a test (also a failed one) kills and reaps any still running.
class Children {
public:
    Children() = default;
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;
    ~Children() { endAll(); }

    Child& start(const std::vector<std::string>& argv, const ChildEnv& env);
    Child& start(const std::vector<std::string>& argv, const CopySite& site) {
        return start(argv, copyEnvironment(site));
    }
    // Kills and reaps every child not reaped yet.
    void endAll();

private:
    std::deque<Child> started_;
};
