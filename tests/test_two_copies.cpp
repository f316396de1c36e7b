// SPDX-License-Identifier: GPL-3.0-or-later
// Two working copies of the program on one working folder stand for two
// machines whose folders a sync tool keeps the same: each has its own
// settings and runtime folder (so each is the only copy of its "machine"),
// and they share the files. Real processes, real windows (Qt's offscreen
// platform), real keys and real message boxes answered with real keys.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "app/files/daily_task.h"
#include "app/files/month_stats.h"
#include "app/state/app.h"
#include "platform/store.h"
#include "platform/testing.h"
#include "storage/month_stats.h"
#include "tests/harness.h"
#include "tests/storage_fixtures.h"
#include "tests/world/child_process.h"
#include "tests/world/copies.h"

#if !defined(KLEMMORA_SESSION_CHILD) || !defined(KLEMMORA_PROGRAM)
#error "tests/CMakeLists.txt names the helper program and the program"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int GuardMs = ChildGuardMs;

std::vector<std::string> args(const std::string& mode, const std::string& text = {}) {
    return sessionArgs(KLEMMORA_SESSION_CHILD, mode, text);
}

// A machine: its own settings and runtime folder, the shared working folder.
using Machine = CopySite;

// A loopback server that takes connections and never answers them: the
// kernel completes the connection, nobody ever reads the request.
struct SilentServer {
    int fd = -1;
    int port = 0;
    SilentServer() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 8) != 0) return;
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
    }
    ~SilentServer() { close(fd); }
};

}  // namespace

class TwoCopiesTest : public KlemmoraTest {
protected:
    // The children live as long as the test, so the tear-down can end any
    // still running.
    Children live;

    void SetUp() override {
        KlemmoraTest::SetUp();
        makeWorkFolders();
    }
    void TearDown() override {
        live.endAll();
        KlemmoraTest::TearDown();
    }
    Machine machine(const std::string& name, const StoreValues& settings = {}) {
        return makeCopySite(root + "/" + name, work, config, settings);
    }
    Child& start(const std::vector<std::string>& argv, const Machine& m) { return live.start(argv, m); }
    void endBoth(Child& x, Child& y) {
        for (Child* c : {&x, &y}) {
            terminateChild(*c, GuardMs);
            EXPECT_TRUE(exitedWith(*c, 0)) << "status " << c->status << "\n" << c->output;
        }
    }
    std::string dayFile() const { return path("dailytask/2026/12/DailyTask_2026-12-13.pm2"); }
    // The rows of a day file as the program reads them.
    std::string rowOf(const std::string& file, int r) { return rowOfDayFile(readAll(file), r); }
    std::vector<std::string> conflictCopies() {
        std::vector<std::string> out;
        for (const auto& name : folderEntries(path("dailytask/2026/12")))
            if (name.rfind("DailyTask_2026-12-13.pm2.conflict-", 0) == 0) out.push_back(path("dailytask/2026/12/" + name));
        return out;
    }
};

// (a) A saves a line; B, with nothing unsaved, shows it within two seconds
// without a restart, adds its own line and saves: the file has both.
TEST_F(TwoCopiesTest, AnUnmodifiedCopyShowsTheOthersSaveAndKeepsItWhenItSaves) {
    Machine ma = machine("A"), mb = machine("B");
    Child& b = start(args("follow", "B adds this"), mb);
    ASSERT_TRUE(readUntil(b, "ready\n", GuardMs)) << b.output;
    Child& a = start(args("save", "Written on A"), ma);
    ASSERT_TRUE(readUntil(a, "ready\n", GuardMs)) << a.output;
    long long saved = nowMs();
    ASSERT_TRUE(readUntil(b, "saw: Written on A\n", GuardMs)) << b.output;
    long long shown = nowMs() - saved;
    std::printf("B showed A's line %lld ms after A's save\n", shown);
    EXPECT_LT(shown, 2000);
    ASSERT_TRUE(readUntil(b, "saved\n", GuardMs)) << b.output;
    endBoth(a, b);
    EXPECT_EQ(rowOf(dayFile(), 0), "Written on A");
    EXPECT_EQ(rowOf(dayFile(), 1), "B adds this");
    EXPECT_TRUE(conflictCopies().empty());
    EXPECT_EQ(b.output.find("box: "), std::string::npos) << b.output;
    EXPECT_NE(b.output.find("log: Changed by another program, loaded: " + dayFile()), std::string::npos) << b.output;
}

// (b) Both edit; A saves first, then B: one box tells B, and both versions
// are there afterwards, B's under the file's name (B answered Yes with
// Enter) and A's beside it as the conflict copy, which opens as a sheet.
TEST_F(TwoCopiesTest, BothEditAndSaveAndBothVersionsAreKept) {
    Machine ma = machine("A"), mb = machine("B");
    Child& b = start(args("conflict", "Typed on B"), mb);
    ASSERT_TRUE(readUntil(b, "ready\n", GuardMs)) << b.output;
    Child& a = start(args("save", "Typed on A"), ma);
    ASSERT_TRUE(readUntil(a, "ready\n", GuardMs)) << a.output;
    ASSERT_TRUE(readUntil(b, "saved\n", GuardMs)) << b.output;
    endBoth(a, b);

    EXPECT_EQ(rowOf(dayFile(), 0), "Typed on B");
    std::vector<std::string> copies = conflictCopies();
    ASSERT_EQ(copies.size(), 1u) << b.output;
    EXPECT_EQ(rowOf(copies[0], 0), "Typed on A");
    EXPECT_EQ(readAll(copies[0]).size(), 1766u);
    // One box, naming the file and the copy.
    std::size_t box = b.output.find("box: ");
    ASSERT_NE(box, std::string::npos) << b.output;
    EXPECT_EQ(b.output.find("box: ", box + 1), std::string::npos) << b.output;
    std::string boxLine = b.output.substr(box, b.output.find('\n', box) - box);
    EXPECT_NE(boxLine.find(dayFile()), std::string::npos) << boxLine;
    EXPECT_NE(boxLine.find(fs::path(copies[0]).filename().string()), std::string::npos) << boxLine;
    EXPECT_NE(b.output.find("log: Changed elsewhere, both kept: " + dayFile()), std::string::npos) << b.output;
    // A's copy does not stand in for the day's sheet at the next start.
    startProgram();
    EXPECT_EQ(todoLine(0), "Typed on B");
}

// (c) Another program rewrites one record of the month file while A runs;
// A's exit keeps that record and writes only its own day's.
TEST_F(TwoCopiesTest, AnExitKeepsAMonthRecordAnotherProgramWrote) {
    MonthStats before;
    before.day[2].dayUsed = 1;
    before.day[2].pomodoroCount = 3;
    writeBytes(path("stats/2026-12.ats"), monthFileBytes(before));

    Machine ma = machine("A");
    Child& a = start(args("work", "Month task"), ma);  // two Pomodoro marks on the 13th, a Pomodoro running
    ASSERT_TRUE(readUntil(a, "ready\n", GuardMs)) << a.output;
    MonthStats other = before;
    other.day[4].dayUsed = 1;
    other.day[4].pomodoroCount = 7;   // the other machine's 5th
    other.day[12].pomodoroCount = 1;  // and its view of the 13th, which A's run owns
    writeBytes(path("stats/2026-12.ats"), monthFileBytes(other));
    terminateChild(a, GuardMs);
    ASSERT_TRUE(exitedWith(a, 0)) << a.output;

    MonthStats after;
    bool found = false;
    ASSERT_TRUE(readMonthStatsFile(path("stats/2026-12.ats"), after, found));
    ASSERT_TRUE(found);
    EXPECT_EQ(after.day[2].pomodoroCount, 3);
    EXPECT_EQ(after.day[4].pomodoroCount, 7);
    EXPECT_EQ(after.day[4].dayUsed, 1);
    EXPECT_EQ(after.day[12].pomodoroCount, 2);
    EXPECT_NE(a.output.find("log: Month record of day 13 changed elsewhere too; this run's is kept"),
              std::string::npos)
        << a.output;
    for (int d : {0, 1, 3, 5, 30}) EXPECT_EQ(after.day[d].dayUsed, 0) << d;
}

// The month's record of the day is written with each save, so the CSV
// export shows the day while the program still runs.
TEST_F(TwoCopiesTest, TheCsvExportShowsTheDayOnceItIsSaved) {
    Machine m = machine("A");
    Child& a = start(args("save", "Exported"), m);
    ASSERT_TRUE(readUntil(a, "ready\n", GuardMs)) << a.output;
    ChildRun csv = runChild({KLEMMORA_PROGRAM, "--export-csv", "2026-12"}, {"XDG_CONFIG_HOME"},
                            {"XDG_CONFIG_HOME=" + m.config}, root);
    EXPECT_EQ(csv.code, 0) << csv.err;
    EXPECT_NE(csv.out.find("\n2026-12-13,1,1,0,0,0\n"), std::string::npos) << csv.out;
    terminateChild(a, GuardMs);
    EXPECT_TRUE(exitedWith(a, 0));
}

// Exit chosen in the context menu, or a termination signal, while the
// version check waits for a server that never answers: the program ends at
// once, its sheet saved (after Exit the save question is answered Yes with
// Enter; the signal saves without asking).
TEST_F(TwoCopiesTest, AnEndDuringAVersionCheckDoesNotWaitForTheServer) {
    for (const char* mode : {"check", "checkwait"}) {
        SCOPED_TRACE(mode);
        SilentServer server;
        ASSERT_GT(server.port, 0);
        fs::remove(dayFile());
        // The fifth start arms the check; the stop of a Pomodoro starts it.
        Machine m = machine(mode, {{"sgcn", "4"}, {"updatesite", "http://127.0.0.1:" + std::to_string(server.port)}});
        Child& a = start(args(mode, "Before the end"), m);
        ASSERT_TRUE(readUntil(a, "checking\n", GuardMs)) << a.output;
        long long asked = nowMs();
        if (std::string(mode) == "checkwait") kill(a.pid, SIGTERM);
        finishChild(a, GuardMs);
        long long took = nowMs() - asked;
        std::printf("%s: the program ended %lld ms after the end was asked for\n", mode, took);
        ASSERT_TRUE(exitedWith(a, 0)) << "status " << a.status << "\n" << a.output;
        EXPECT_LT(took, 1000) << a.output;
        if (std::string(mode) == "check") {
            EXPECT_NE(a.output.find("box: To-do Sheet was modified. Save your changes?"), std::string::npos) << a.output;
        }
        EXPECT_NE(a.output.find("log: Version check abandoned"), std::string::npos) << a.output;
        EXPECT_EQ(rowOf(dayFile(), 0), "Before the end");
        EXPECT_EQ(readAll(path("stats/2026-12.ats")).size(), 496u);
    }
}
