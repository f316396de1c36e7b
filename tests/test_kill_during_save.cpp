// SPDX-License-Identifier: GPL-3.0-or-later
// A save interrupted at any moment, the way a crash or a killed process
// interrupts it: a helper process saves the three data files over and over
// with the program's own savers, and is killed with SIGKILL after delays
// spread over several of its save rounds. After every kill each file must
// be the whole old or the whole new content, the program's loaders must
// read it, and the settings store must still name the working directory.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/files/daily_task.h"
#include "app/files/inventory_file.h"
#include "app/files/month_stats.h"
#include "platform/store.h"
#include "platform/testing.h"
#include "tests/harness.h"
#include "tests/storage_fixtures.h"
#include "tests/world/child_process.h"

#ifndef KLEMMORA_SAVE_CHILD
#error "KLEMMORA_SAVE_CHILD names the helper program; tests/CMakeLists.txt defines it"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int Kills = 400;     // on a memory file system
constexpr int DiskKills = 40;  // on the disk, where each round waits for its flushes
constexpr int Y = 2026, M = 12, D = 13;

struct Files {
    std::string daily, inventory, month;
};

Files filesIn(const std::string& work) {
    return {readAll(work + "/dailytask/2026/12/DailyTask_2026-12-13.pm2"), readAll(work + "/InvList.txt"),
            readAll(work + "/stats/2026-12.ats")};
}

// What the program's loaders make of a working directory's files.
struct Loaded {
    std::string text, cells, tally, inventory, month;
    bool operator==(const Loaded&) const = default;
};

long long monotonicUs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

constexpr int GuardMs = 60000;  // only against a hang

Child spawn(const std::vector<std::string>& args) { return startChild(args, {}); }
bool waitForReady(Child& c) { return readUntil(c, "ready\n", GuardMs); }

int runToEnd(const std::vector<std::string>& args) {
    Child c = spawn(args);
    finishChild(c, GuardMs);
    return WIFEXITED(c.status) ? WEXITSTATUS(c.status) : -1;
}

// Names in the three folders other than the files and folders that belong there.
std::vector<std::string> strayFiles(const std::string& work) {
    std::vector<std::string> stray;
    auto scan = [&](const std::string& dir, std::vector<std::string> known) {
        for (const auto& name : folderEntries(dir))
            if (std::find(known.begin(), known.end(), name) == known.end()) stray.push_back(dir + "/" + name);
    };
    scan(work, {"dailytask", "stats", "InvList.txt"});
    scan(work + "/dailytask/2026/12", {"DailyTask_2026-12-13.pm2"});
    scan(work + "/stats", {"2026-12.ats"});
    return stray;
}

}  // namespace

struct KillFigures {
    int kills = 0, broken = 0, badLoads = 0, badStore = 0, emptyLocks = 0;
    int found[3][2] = {};  // per file: old, new
    long long roundUs = 0, minDelay = 1LL << 40, maxDelay = 0;
    std::vector<std::string> stray;
};

class KillDuringSaveTest : public KlemmoraTest {
protected:
    std::string base, childConfig, shm;

    void TearDown() override {
        if (!shm.empty()) fs::remove_all(shm);
        KlemmoraTest::TearDown();
    }
    std::vector<std::string> childArgs(const std::vector<std::string>& mode, const std::string& dir) {
        std::vector<std::string> args{KLEMMORA_SAVE_CHILD};
        args.insert(args.end(), mode.begin(), mode.end());
        for (const std::string& s : {dir, childConfig, std::to_string(Y), std::to_string(M), std::to_string(D)})
            args.push_back(s);
        return args;
    }
    std::string makeWork(const std::string& dir) {
        fs::create_directories(dir + "/dailytask");
        fs::create_directories(dir + "/stats");
        return dir;
    }
    Loaded load(const std::string& dir) {
        app = std::make_unique<App>();
        a().workDir = dir;
        loadStartSheet(a());
        loadInventory(a());
        a().monthStatsPath = monthStatsFileName(dir, Y, M);
        beginMonthStatsRead(a());
        finishMonthStatsRead(a());
        Loaded l;
        l.text.assign(&a().todo.lines.lineText[0][0], sizeof a().todo.lines.lineText);
        l.cells.assign(reinterpret_cast<const char*>(a().todo.storedScoreCells), sizeof a().todo.storedScoreCells);
        l.tally = {char(a().tally.dayUsed), char(a().tally.abandonedCount)};
        l.inventory.assign(&a().inv.lines.lineText[0][0], sizeof a().inv.lines.lineText);
        l.month.assign(reinterpret_cast<const char*>(&a().month), sizeof a().month);
        return l;
    }
    std::string storedValue(const std::string& name) {
        plat::storeUseFolder(childConfig);
        std::string v;
        plat::storeReadString(name, v);
        plat::storeUseFolder(config);
        return v;
    }

    // A kill between the creation of the settings store's lock file and the
    // writing of its owner leaves the file empty, and Qt then takes the lock
    // for held until the file is 30 seconds old. The program waits that
    // long only when started again within those seconds; the kills here
    // follow each other far faster, so the empty file is counted and removed.
    void clearEmptyStoreLock(KillFigures& f) {
        std::string lock = childConfig + "/Klemmora/klemmora.conf.lock";
        std::error_code ec;
        if (fs::exists(lock, ec) && fs::file_size(lock, ec) == 0 && fs::remove(lock, ec)) ++f.emptyLocks;
    }

    // Saves with the helper into base/work and kills it `kills` times.
    void killRepeatedly(int kills, KillFigures& f);
    void report(const char* where, const KillFigures& f);
};

void KillDuringSaveTest::killRepeatedly(int kills, KillFigures& f) {
    childConfig = base + "/child-config";
    fs::create_directories(childConfig);
    std::string dir = makeWork(base + "/work"), oldDir = makeWork(base + "/ref-old"), newDir = makeWork(base + "/ref-new");
    ASSERT_EQ(runToEnd(childArgs({"write", "old"}, oldDir)), 0);
    ASSERT_EQ(runToEnd(childArgs({"write", "new"}, newDir)), 0);
    Files old = filesIn(oldDir), fresh = filesIn(newDir);
    ASSERT_EQ(old.daily.size(), 1766u);
    ASSERT_EQ(old.inventory.size(), 1500u);
    ASSERT_EQ(old.month.size(), 496u);
    ASSERT_NE(old.daily, fresh.daily);
    ASSERT_NE(old.inventory, fresh.inventory);
    ASSERT_NE(old.month, fresh.month);
    Loaded loadedOld = load(oldDir), loadedNew = load(newDir);
    ASSERT_FALSE(loadedOld == loadedNew);
    plat::storeUseFolder(childConfig);
    plat::storeWriteString("wkdir", dir);
    plat::storeSync();
    plat::storeUseFolder(config);

    std::mt19937 rng(20261213);
    for (int i = 0; i < kills; ++i) {
        long long t0 = monotonicUs();
        Child c = spawn(childArgs({"loop"}, dir));
        ASSERT_GT(c.pid, 0);
        ASSERT_TRUE(waitForReady(c)) << "kill " << i << ": the helper never became ready";
        // Start-up plus one save round: the delays spread over about three rounds.
        if (i == 0) f.roundUs = monotonicUs() - t0;
        long long delay = std::uniform_int_distribution<long long>(0, 3 * f.roundUs)(rng);
        f.minDelay = std::min(f.minDelay, delay);
        f.maxDelay = std::max(f.maxDelay, delay);
        usleep(static_cast<useconds_t>(delay));
        killChild(c, SIGKILL);
        const int status = c.status;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "kill " << i << ": the helper ended itself";
        ++f.kills;
        clearEmptyStoreLock(f);

        Files now = filesIn(dir);
        const std::string* got[3] = {&now.daily, &now.inventory, &now.month};
        const std::string* was[3] = {&old.daily, &old.inventory, &old.month};
        const std::string* will[3] = {&fresh.daily, &fresh.inventory, &fresh.month};
        for (int k = 0; k < 3; ++k) {
            if (*got[k] == *was[k]) ++f.found[k][0];
            else if (*got[k] == *will[k]) ++f.found[k][1];
            else {
                ++f.broken;
                ADD_FAILURE() << "kill " << i << ": file " << k << " is neither whole (" << got[k]->size() << " bytes)";
            }
        }
        Loaded l = load(dir);
        bool loadOk = l.text == (now.daily == old.daily ? loadedOld : loadedNew).text &&
                      l.inventory == (now.inventory == old.inventory ? loadedOld : loadedNew).inventory &&
                      l.month == (now.month == old.month ? loadedOld : loadedNew).month;
        if (!loadOk) ++f.badLoads;
        if (storedValue("wkdir") != dir ||
            storedValue("last2dofilename") != dir + "/dailytask/2026/12/DailyTask_2026-12-13.pm2")
            ++f.badStore;
    }
    f.stray = strayFiles(dir);
}

void KillDuringSaveTest::report(const char* where, const KillFigures& f) {
    std::printf("%s: kills: %d, broken files: %d, loads differing from the file: %d, settings store lost: %d\n", where,
                f.kills, f.broken, f.badLoads, f.badStore);
    std::printf("  kill delays %lld..%lld us after the first save round (start-up and one round: %lld us)\n",
                f.minDelay, f.maxDelay, f.roundUs);
    std::printf("  found old/new: daily-task %d/%d, inventory %d/%d, month %d/%d; stray temporary files: %zu; "
                "empty settings lock files: %d\n",
                f.found[0][0], f.found[0][1], f.found[1][0], f.found[1][1], f.found[2][0], f.found[2][1],
                f.stray.size(), f.emptyLocks);
    EXPECT_EQ(f.broken, 0);
    EXPECT_EQ(f.badLoads, 0);
    EXPECT_EQ(f.badStore, 0);
    // A kill may leave a save's temporary file behind; it carries the file's
    // name, ".saving-" and six more characters and is never read (the loads
    // after every kill found the whole files under their own names).
    for (const auto& s : f.stray) {
        std::string name = fs::path(s).filename().string();
        bool temporary = false;
        for (const char* b : {"DailyTask_2026-12-13.pm2.saving-", "InvList.txt.saving-", "2026-12.ats.saving-"})
            temporary |= name.rfind(b, 0) == 0 && name.size() == std::strlen(b) + 6;
        EXPECT_TRUE(temporary) << s;
    }
}

// On a memory file system a save round takes a few hundred microseconds
// (the flushes cost nothing), so many kills fit and they land anywhere in
// the writing, flushing and renaming of the three files.
TEST_F(KillDuringSaveTest, EveryFileIsWholeOldOrWholeNewAfterEachKill) {
    char tmpl[] = "/dev/shm/klemmora-kill-XXXXXX";
    if (fs::is_directory("/dev/shm") && mkdtemp(tmpl)) shm = base = tmpl;
    else base = root;  // no memory file system: the same kills on the disk, only slower
    KillFigures f;
    killRepeatedly(Kills, f);
    report(shm.empty() ? "on the disk" : "on a memory file system", f);
    EXPECT_EQ(f.kills, Kills);
}

// The same on the disk, where every save waits for its flushes.
TEST_F(KillDuringSaveTest, TheSameOnTheDisk) {
    base = root;
    KillFigures f;
    killRepeatedly(DiskKills, f);
    report("on the disk", f);
    EXPECT_EQ(f.kills, DiskKills);
}
