// SPDX-License-Identifier: GPL-3.0-or-later
// The program's life as a process, with real processes: a termination
// signal after typing saves the work, a second start hands over to the
// running copy, a socket left by a killed copy does not block the next
// start, and other programs reach the running copy through its socket.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/core/dispatch.h"
#include "app/core/remote.h"
#include "app/core/session_end.h"
#include "app/files/daily_task.h"
#include "app/files/month_stats.h"
#include "app/state/app.h"
#include "platform/instance.h"
#include "platform/qt/qt_state.h"
#include "platform/store.h"
#include "platform/testing.h"
#include "tests/harness.h"
#include "tests/world/child_process.h"
#include "tests/world/copies.h"

#if !defined(KLEMMORA_SESSION_CHILD) || !defined(KLEMMORA_PROGRAM)
#error "tests/CMakeLists.txt names the helper program and the program"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int GuardMs = ChildGuardMs;

// A working directory with its own settings store and runtime folder, as
// one user's desktop would give the program.
using Site = CopySite;
using Proc = Child;

bool readUntil(Proc& p, const std::string& text) { return readUntil(p, text, GuardMs); }
void waitEnd(Proc& p) { finishChild(p, GuardMs); }

std::vector<std::string> args(const std::string& mode, const std::string& text = {}) {
    return sessionArgs(KLEMMORA_SESSION_CHILD, mode, text);
}

int countOf(const std::string& hay, const std::string& needle) {
    int n = 0;
    for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

// Talks to the running copy's socket directly, as any local program could.
struct RawClient {
    int fd = -1;
    explicit RawClient(const std::string& path) {
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~RawClient() {
        if (fd >= 0) close(fd);
    }
    bool send(const std::string& bytes) { return write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()); }
    // The answers until `lines` of them came or the other side closed.
    std::string answers(int lines) {
        std::string got;
        long long end = nowMs() + GuardMs;
        while (countOf(got, "\n") < lines) {
            pollfd pf{fd, POLLIN, 0};
            int left = static_cast<int>(end - nowMs());
            if (left <= 0 || poll(&pf, 1, left) <= 0) break;
            char buf[256];
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
};

}  // namespace

class ProcessEdgeTest : public KlemmoraTest {
protected:
    // Whatever a test left running ends with it.
    Children children;

    void TearDown() override {
        children.endAll();
        unsetenv("XDG_RUNTIME_DIR");
        KlemmoraTest::TearDown();
    }

    Site makeSite(const std::string& name) {
        Site s = makeCopySite(root + "/" + name, root + "/" + name + "/work", config);
        fs::create_directories(s.work + "/dailytask");
        fs::create_directories(s.work + "/stats");
        // This process computes the socket's name as the children do.
        setenv("XDG_RUNTIME_DIR", s.run.c_str(), 1);
        return s;
    }
    Proc& start(const std::vector<std::string>& argv, const Site& s) { return children.start(argv, s); }
    std::string storedValue(const Site& s, const std::string& name) { return storedValueOf(s, name, config); }
    // What the program's loaders find in the site's files today.
    void loadSite(const Site& s) {
        app = std::make_unique<App>();
        a().workDir = s.work;
        loadStartSheet(a());
        a().todayIndex = 12;
        a().monthStatsPath = monthStatsFileName(s.work, 2026, 12);
        beginMonthStatsRead(a());
        finishMonthStatsRead(a());
    }
    // A virtual X server of the test's own; its display name, or "" when
    // there is no Xvfb here.
    std::string startDisplay(Proc*& x) {
        const char* xvfb = "/usr/bin/Xvfb";
        if (access(xvfb, X_OK) != 0) return {};
        x = &start({xvfb, "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x900x24"}, Site{});
        if (!readUntil(*x, "\n")) return {};
        return ":" + x->output.substr(0, x->output.find('\n'));
    }
    static ChildEnv onDisplay(ChildEnv env, const std::string& display) {
        env.unset.push_back("QT_QPA_PLATFORM");
        env.unset.push_back("DISPLAY");
        env.set.push_back("QT_QPA_PLATFORM=xcb");
        env.set.push_back("DISPLAY=" + display);
        return env;
    }
    std::string row(int r) { return todoLine(r); }
    std::string storedMarks(int r) {
        const char* c = reinterpret_cast<const char*>(a().todo.storedScoreCells[r]);
        return std::string(c, strnlen(c, 10));
    }
};

// Typing, two marks and a running Pomodoro, then the signal: the sheet is
// saved without a question, the month record holds the day's counts, and
// the running Pomodoro does not keep the program from ending.
TEST_F(ProcessEdgeTest, ATerminationSignalSavesTheTypedSheetAndTheMonth) {
    const struct {
        int sig;
        const char* name;
    } rows[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Site s = makeSite(r.name);
        Proc& p = start(args("work", "Write report"), s);
        ASSERT_TRUE(readUntil(p, "ready\n")) << p.output;
        kill(p.pid, r.sig);
        waitEnd(p);
        EXPECT_TRUE(exitedWith(p, 0)) << "status " << p.status << "\n" << p.output;
        EXPECT_NE(p.output.find(std::string("log: Ending without asking (") + r.name + ")"), std::string::npos)
            << p.output;
        EXPECT_NE(p.output.find("log: The running Pomodoro ends uncounted"), std::string::npos);

        EXPECT_TRUE(fs::exists(s.work + "/dailytask/2026/12/DailyTask_2026-12-13.pm2"));
        EXPECT_TRUE(fs::exists(s.work + "/InvList.txt"));
        loadSite(s);
        EXPECT_EQ(row(0), "Write report");
        EXPECT_EQ(storedMarks(0), "xx");
        ASSERT_TRUE(a().monthRead.fileFound);
        EXPECT_EQ(a().month.day[12].dayUsed, 1);
        EXPECT_EQ(a().month.day[12].pomodoroCount, 2);
        EXPECT_EQ(a().month.day[12].abandonedCount, 0);
        EXPECT_EQ(storedValue(s, "last2dofilename"), s.work + "/dailytask/2026/12/DailyTask_2026-12-13.pm2");
    }
}

// The signal comes while a modal box waits for an answer in its own event
// loop: nobody answers it, the sheet is saved and the program ends.
TEST_F(ProcessEdgeTest, ASignalWhileABoxIsOpenStillSavesAndEnds) {
    for (const char* mode : {"box", "help"}) {
        SCOPED_TRACE(mode);
        Site s = makeSite(mode);
        Proc& p = start(args(mode, "Typed before the box"), s);
        ASSERT_TRUE(readUntil(p, "ready\n")) << p.output;
        terminateChild(p, GuardMs);
        EXPECT_TRUE(exitedWith(p, 0)) << "status " << p.status << "\n" << p.output;
        loadSite(s);
        EXPECT_EQ(row(0), "Typed before the box");
        EXPECT_TRUE(a().monthRead.fileFound);
    }
}

// A second start on the same working directory ends at once with 0 and
// brings the first copy to the front; the first copy keeps running alone.
TEST_F(ProcessEdgeTest, ASecondStartHandsOverToTheRunningCopy) {
    Site s = makeSite("two");
    Proc& first = start(args("type", "Mine"), s);
    ASSERT_TRUE(readUntil(first, "ready\n")) << first.output;
    Proc& second = start({KLEMMORA_PROGRAM}, s);
    waitEnd(second);
    EXPECT_TRUE(exitedWith(second, 0)) << "status " << second.status;
    EXPECT_TRUE(alive(first));
    // The second start counted no start and made no program state.
    EXPECT_EQ(storedValue(s, "sgcn"), "1");

    terminateChild(first, GuardMs);
    EXPECT_TRUE(exitedWith(first, 0));
    EXPECT_EQ(countOf(first.output, "log: Message 1025 from another program\n"), 1) << first.output;
    loadSite(s);
    EXPECT_EQ(row(0), "Mine");
}

// A copy killed outright leaves its socket behind; the next start must not
// take that for a running copy, and becomes the one later starts reach.
TEST_F(ProcessEdgeTest, ASocketLeftByAKilledCopyDoesNotBlockTheNextStart) {
    Site s = makeSite("stale");
    std::string socketPath = plat::instanceSocketPath(s.work);
    ASSERT_FALSE(socketPath.empty());
    Proc& killed = start(args("idle"), s);
    ASSERT_TRUE(readUntil(killed, "ready\n")) << killed.output;
    kill(killed.pid, SIGKILL);
    waitEnd(killed);
    ASSERT_TRUE(fs::exists(socketPath)) << "the killed copy left no socket to test with";

    Proc& next = start(args("type", "After the kill"), s);
    ASSERT_TRUE(readUntil(next, "ready\n")) << next.output;
    // The running copy is stopped for a moment as the third start comes: a
    // copy that is slow to answer still gets the line and acts on it.
    kill(next.pid, SIGSTOP);
    Proc& third = start({KLEMMORA_PROGRAM}, s);
    timespec pause{1, 0};
    nanosleep(&pause, nullptr);
    kill(next.pid, SIGCONT);
    waitEnd(third);
    // The third start ends with 0 only on the running copy's "ok", which it
    // sends once it has handled the line: the evidence that it is logged.
    EXPECT_TRUE(exitedWith(third, 0)) << "status " << third.status;
    EXPECT_TRUE(alive(next));

    terminateChild(next, GuardMs);
    EXPECT_EQ(countOf(next.output, "log: Message 1025 from another program\n"), 1) << next.output;
    // A copy that ends in order takes its socket with it.
    EXPECT_FALSE(fs::exists(socketPath));
    loadSite(s);
    EXPECT_EQ(row(0), "After the kill");
}

// Without a runtime folder the socket goes into a folder of the user's in
// the temporary folder. Another user who made that folder first does not
// switch the guard off: the next private place is taken, and a second
// start still reaches the first copy.
TEST_F(ProcessEdgeTest, AForeignFolderInTheTemporaryFolderStillGivesOneCopy) {
    Site s = makeSite("foreign");
    std::string tmp = root + "/tmp", cache = root + "/cache";
    fs::create_directories(tmp);
    chmod(tmp.c_str(), 01777);
    std::string taken = tmp + "/klemmora-" + std::to_string(geteuid());
    fs::create_directories(taken);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(taken.c_str(), 65534, 65534), 0);
        chmod(taken.c_str(), 0700);
    } else {
        chmod(taken.c_str(), 0777);  // open to all: no better for the guard
    }
    ChildEnv env{{"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TMPDIR", "XDG_CACHE_HOME"},
                 {"XDG_CONFIG_HOME=" + s.config, "TMPDIR=" + tmp, "XDG_CACHE_HOME=" + cache}};
    Proc& first = children.start(args("type", "Mine alone"), env);
    ASSERT_TRUE(readUntil(first, "ready\n")) << first.output;
    Proc& second = children.start({KLEMMORA_PROGRAM}, env);
    waitEnd(second);
    EXPECT_TRUE(exitedWith(second, 0)) << "status " << second.status;
    EXPECT_TRUE(alive(first));
    // Nothing of this user's went into the other user's folder.
    EXPECT_TRUE(fs::is_empty(taken));
    bool inCache = false;
    for (const auto& e : fs::recursive_directory_iterator(cache)) inCache = inCache || e.is_socket();
    EXPECT_TRUE(inCache);

    terminateChild(first, GuardMs);
    EXPECT_EQ(countOf(first.output, "log: Message 1025 from another program\n"), 1) << first.output;
    EXPECT_EQ(countOf(first.output, "log: Could not check for another running copy"), 0) << first.output;
    loadSite(s);
    EXPECT_EQ(row(0), "Mine alone");
}

// Other programs of the user send the window's public messages as lines.
// Anything but the three messages in their exact form is refused and
// changes nothing; 1027 deletes the character before the caret.
TEST_F(ProcessEdgeTest, MessagesThroughTheSocketAreCheckedAndCarriedOut) {
    Site s = makeSite("messages");
    Proc& p = start(args("type", "abcd"), s);
    ASSERT_TRUE(readUntil(p, "ready\n")) << p.output;
    std::string path = plat::instanceSocketPath(s.work);

    const std::string junk[] = {"hello",     "1027",     "1028 0",   "1024 0",           "1027 0 ", " 1027 0",
                                "1027 x",    "1027 +1",  "1027\t0",  "1027 9999999999",  "1027 0\r", "",
                                std::string("1027\0 0", 7), std::string(40, '7')};
    for (const auto& line : junk) {
        SCOPED_TRACE(testing::PrintToString(line));
        RawClient c(path);
        ASSERT_GE(c.fd, 0);
        ASSERT_TRUE(c.send(line + "\n"));
        EXPECT_EQ(c.answers(1), "bad\n");
    }
    {
        // A line that never ends is cut off, answered and the connection closed.
        RawClient c(path);
        ASSERT_TRUE(c.send(std::string(5000, '1')));
        EXPECT_EQ(c.answers(2), "bad\n");
    }
    {
        // Two messages in one write: both are carried out.
        RawClient c(path);
        ASSERT_TRUE(c.send("1027 0\n1027 5\n"));
        EXPECT_EQ(c.answers(2), "ok\nok\n");
    }
    std::string answer;
    ASSERT_TRUE(plat::sendInstanceLine(s.work, remoteMessageLine(MsgSwitchUpdateTimer, 0), &answer));
    EXPECT_EQ(answer, "ok");

    terminateChild(p, GuardMs);
    EXPECT_TRUE(exitedWith(p, 0));
    EXPECT_EQ(countOf(p.output, "log: Message from another program ignored: "), int(std::size(junk)) + 1) << p.output;
    EXPECT_EQ(countOf(p.output, "log: Message 1027 from another program\n"), 2);
    loadSite(s);
    EXPECT_EQ(row(0), "ab");
}

// The message lines, one row per case.
TEST(RemoteMessage, OnlyTheThreePublicMessagesInTheirExactForm) {
    const struct {
        const char* line;
        bool ok;
        int message, param;
    } rows[] = {
        {"1025 0", true, 1025, 0},      {"1026 1", true, 1026, 1},        {"1026 -7", true, 1026, -7},
        {"1027 0", true, 1027, 0},      {"1027 123456789", true, 1027, 123456789},
        {"1028 0", false, 0, 0},        {"2008 0", false, 0, 0},          {"1025", false, 0, 0},
        {"1025 ", false, 0, 0},         {"1025  0", false, 0, 0},         {"1025 0 0", false, 0, 0},
        {"1025 1234567890", false, 0, 0}, {"1025 -", false, 0, 0},        {"-1025 0", false, 0, 0},
        {"1025 0x1", false, 0, 0},      {"", false, 0, 0},
    };
    for (const auto& r : rows) {
        int m = 0, p = 0;
        EXPECT_EQ(parseRemoteMessage(r.line, m, p), r.ok) << r.line;
        if (r.ok) {
            EXPECT_EQ(m, r.message) << r.line;
            EXPECT_EQ(p, r.param) << r.line;
        }
    }
    EXPECT_EQ(remoteMessageLine(MsgForeground, 0), "1025 0");
}

// The end comes while the closing's own question "Save your changes?" is
// open: nobody answers it, and the sheet is saved without it.
TEST_F(KlemmoraTest, AnEndWhileTheSaveQuestionIsOpenStillSavesTheSheet) {
    makeWorkFolders();
    startProgram();
    type("Half a thought");
    int asked = 0;
    user.messageBox = [&](const plat::MessageBoxSpec& s) {
        ++asked;
        if (s.text.find("Save your changes?") != std::string::npos) endSessionUnattended(a(), "SIGTERM");
        return int(plat::IdNo);
    };
    command(CmdExit);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(a().endedUnattended);
    EXPECT_FALSE(a().sheetModified);
    restartProgram();
    EXPECT_EQ(todoLine(0), "Half a thought");
}

// The socket is the user's alone: it lies in a folder only the user can
// enter, a runtime folder open to others is not used, and another user
// cannot even connect.
TEST_F(ProcessEdgeTest, TheSocketIsTheUsersAlone) {
    Site s = makeSite("private");
    Proc& p = start(args("idle"), s);
    ASSERT_TRUE(readUntil(p, "ready\n")) << p.output;
    std::string path = plat::instanceSocketPath(s.work);
    ASSERT_EQ(path.rfind(s.run + "/", 0), 0u) << path;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);

    if (geteuid() == 0) {
        // A user without rights tries the socket (the suite runs as root here).
        pid_t pid = fork();
        if (pid == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
            RawClient c(path);
            _exit(c.fd < 0 ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another user reached the socket";
    }
    terminateChild(p, GuardMs);
    EXPECT_EQ(countOf(p.output, "log: Message"), 0) << p.output;

    chmod(s.run.c_str(), 0755);
    setenv("TMPDIR", root.c_str(), 1);
    std::string fallback = plat::instanceSocketPath(s.work);
    unsetenv("TMPDIR");
    EXPECT_EQ(fallback.rfind(root + "/klemmora-" + std::to_string(geteuid()) + "/", 0), 0u) << fallback;
}

// Several termination signals at the same moment, as a logout or an
// impatient user sends them: each of them asks for the save, none of them
// ends the process before it has run.
TEST_F(ProcessEdgeTest, SignalsArrivingTogetherAllSaveFirst) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        Site s = makeSite("together" + std::to_string(round));
        Proc& p = start(args("work", "Burst " + std::to_string(round)), s);
        ASSERT_TRUE(readUntil(p, "ready\n")) << p.output;
        kill(p.pid, SIGTERM);
        kill(p.pid, SIGHUP);
        kill(p.pid, SIGINT);
        waitEnd(p);
        EXPECT_TRUE(exitedWith(p, 0)) << "status " << p.status << "\n" << p.output;
        EXPECT_EQ(countOf(p.output, "log: Ending without asking ("), 1) << p.output;
        loadSite(s);
        EXPECT_EQ(row(0), "Burst " + std::to_string(round));
        EXPECT_EQ(storedMarks(0), "xx");
        EXPECT_EQ(a().month.day[12].pomodoroCount, 2);
    }
}

// The X server goes away under a modified sheet (it died, or the session
// ended without a session manager): Qt ends the process itself, and the
// sheet, the inventory and the month are saved before it goes.
TEST_F(ProcessEdgeTest, LosingTheDisplaySavesTheSheetTheInventoryAndTheMonth) {
    // Qt warns before it ends the process; with its warnings switched off,
    // the save runs as the process exits.
    for (const char* rules : {"", "default.warning=false"}) {
        SCOPED_TRACE(rules);
        Proc* x = nullptr;
        std::string display = startDisplay(x);
        if (display.empty()) GTEST_SKIP() << "no Xvfb";
        Site s = makeSite(std::string("display") + (*rules ? "-quiet" : ""));
        ChildEnv env = onDisplay(copyEnvironment(s), display);
        env.unset.push_back("QT_LOGGING_RULES");
        if (*rules) env.set.push_back(std::string("QT_LOGGING_RULES=") + rules);
        Proc& p = children.start(args("work", "Typed on the display"), env);
        ASSERT_TRUE(readUntil(p, "ready\n")) << p.output;
        kill(x->pid, SIGKILL);
        waitEnd(*x);
        waitEnd(p);
        ASSERT_TRUE(p.reaped);
        EXPECT_FALSE(WIFSIGNALED(p.status)) << "status " << p.status;

        EXPECT_TRUE(fs::exists(s.work + "/InvList.txt"));
        loadSite(s);
        EXPECT_EQ(row(0), "Typed on the display");
        EXPECT_EQ(storedMarks(0), "xx");
        ASSERT_TRUE(a().monthRead.fileFound);
        EXPECT_EQ(a().month.day[12].pomodoroCount, 2);
    }
}

// A second start that finds the running copy stopped tells the user so in a
// box on the real display, instead of ending without a window, and starts no
// second copy; the stopped copy's work is safe once it goes on.
TEST_F(ProcessEdgeTest, ASecondStartTellsOfAStoppedCopyInABox) {
    Proc* x = nullptr;
    std::string display = startDisplay(x);
    if (display.empty() || access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "no Xvfb or xdotool";
    Site s = makeSite("stopped");
    ChildEnv env = onDisplay(copyEnvironment(s), display);
    Proc& first = children.start(args("type", "Kept while stopped"), env);
    ASSERT_TRUE(readUntil(first, "ready\n")) << first.output;
    kill(first.pid, SIGSTOP);
    Proc& second = children.start({KLEMMORA_PROGRAM}, env);

    // The box is the one window named "Klemmora"; Return answers it.
    ChildEnv tool{{"DISPLAY"}, {"DISPLAY=" + display}};
    std::string window;
    for (long long end = nowMs() + GuardMs; window.empty() && nowMs() < end && alive(second);) {
        ChildRun r = runChild({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^Klemmora$"}, tool.unset,
                              tool.set, root);
        window = r.out.substr(0, r.out.find('\n'));
    }
    ASSERT_FALSE(window.empty()) << "no box came";
    EXPECT_TRUE(alive(second));
    // A key that comes before the box is ready for it is lost on a busy
    // machine, so Return is pressed again until the box is gone.
    for (long long end = nowMs() + GuardMs; alive(second) && nowMs() < end;) {
        runChild({"/usr/bin/xdotool", "key", "--window", window, "Return"}, tool.unset, tool.set, root);
        for (long long settle = nowMs() + 1000; alive(second) && nowMs() < settle;) {
            timespec t{0, 10 * 1000 * 1000};
            nanosleep(&t, nullptr);
        }
    }
    waitEnd(second);
    EXPECT_TRUE(exitedWith(second, 0)) << "status " << second.status;

    kill(first.pid, SIGCONT);
    terminateChild(first, GuardMs);
    EXPECT_TRUE(exitedWith(first, 0)) << first.output;
    loadSite(s);
    EXPECT_EQ(row(0), "Kept while stopped");
}

namespace {

// Stands in for a running copy that holds the socket but answers a line as
// it is told: "bad" as a closing copy does, or nothing at all.
struct FakeRunningCopy {
    int fd = -1;
    std::string reply;
    std::thread worker;
    FakeRunningCopy(const std::string& path, std::string answer) : reply(std::move(answer)) {
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
            close(fd);
            fd = -1;
            return;
        }
        worker = std::thread([this] {
            int c = accept(fd, nullptr, nullptr);
            if (c < 0) return;
            char buf[64];
            if (read(c, buf, sizeof buf) > 0 && !reply.empty() && write(c, reply.data(), reply.size()) < 0) {}
            // Held open until the client gives up, as a stopped copy would.
            while (read(c, buf, sizeof buf) > 0) {}
            close(c);
        });
    }
    ~FakeRunningCopy() {
        if (fd < 0) return;
        shutdown(fd, SHUT_RDWR);
        if (worker.joinable()) worker.join();
        close(fd);
    }
};

}  // namespace

// What a second start tells the user when the running copy will not act on
// its line, or does not answer, or when no private place for the guard can
// be found at all.
TEST_F(KlemmoraTest, ASecondStartThatCannotHandOverSaysWhy) {
    std::string run = root + "/run";
    fs::create_directories(run);
    chmod(run.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    const struct {
        const char* reply;
        const char* text;
        bool ends;
    } rows[] = {{"bad\n", "it is closing", true}, {"", "it does not answer", true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        boxes.clear();
        app = std::make_unique<App>();
        a().workDir = work;
        std::string path = plat::instanceSocketPath(work);
        unlink(path.c_str());
        FakeRunningCopy fake(path, r.reply);
        EXPECT_EQ(handOverToRunningCopy(a()), r.ends);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(r.text), std::string::npos) << boxes[0].text;
        EXPECT_EQ(boxes[0].caption, "Klemmora");
        unlink(path.c_str());
    }
    if (geteuid() == 0) {
        // Every private place taken by another user: the start goes on and says so.
        std::string tmp = root + "/tmp", cache = root + "/cache";
        for (const std::string& d : {tmp + "/klemmora-0", cache + "/klemmora-run-0"}) {
            fs::create_directories(d);
            ASSERT_EQ(chown(d.c_str(), 65534, 65534), 0);
        }
        unsetenv("XDG_RUNTIME_DIR");
        setenv("TMPDIR", tmp.c_str(), 1);
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        boxes.clear();
        app = std::make_unique<App>();
        a().workDir = work;
        EXPECT_FALSE(handOverToRunningCopy(a()));
        unsetenv("TMPDIR");
        unsetenv("XDG_CACHE_HOME");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find("cannot make sure that it runs only once"), std::string::npos);
        EXPECT_FALSE(a().log.lines.empty());
    }
    unsetenv("XDG_RUNTIME_DIR");
}

// A session bus that takes connections but never answers (its daemon is
// stopped) does not keep the window from coming: the start asks it with a
// time limit and goes on without it.
TEST_F(ProcessEdgeTest, AFrozenSessionBusDoesNotKeepTheWindowAway) {
    Proc* x = nullptr;
    std::string display = startDisplay(x);
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    Site s = makeSite("bus");
    // A socket's name has room for about a hundred bytes only.
    std::string bus = "/tmp/klemmora-test-bus-" + std::to_string(getpid());
    unlink(bus.c_str());
    FakeRunningCopy frozen(bus, "");
    ASSERT_GE(frozen.fd, 0);
    ChildEnv env = onDisplay(copyEnvironment(s), display);
    env.unset.push_back("DBUS_SESSION_BUS_ADDRESS");
    env.set.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus);
    env.set.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
    Proc& p = children.start(args("type", "Despite the bus"), env);
    // The window is there within a few seconds, not never.
    EXPECT_TRUE(readUntil(p, "ready\n", 5000)) << p.output;
    terminateChild(p, GuardMs);
    EXPECT_TRUE(exitedWith(p, 0)) << p.output;
    unlink(bus.c_str());
    loadSite(s);
    EXPECT_EQ(row(0), "Despite the bus");
}

// The look at the session bus before Qt starts: a live bus stays in use and
// keeps serving others, one that takes the connection but never answers is
// left out of the run, and one nobody listens at is left for Qt to find so.
TEST_F(ProcessEdgeTest, TheSessionBusProbeKeepsALiveBusAndDropsAFrozenOne) {
    if (access("/usr/bin/dbus-daemon", X_OK) != 0) GTEST_SKIP() << "no dbus-daemon";
    const char* before = getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string saved = before ? before : "";
    std::string livePath = "/tmp/klemmora-test-livebus-" + std::to_string(getpid());
    std::string frozenPath = "/tmp/klemmora-test-frozenbus-" + std::to_string(getpid());
    unlink(livePath.c_str());
    unlink(frozenPath.c_str());
    Proc& daemon = children.start({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1",
                              "--address=unix:path=" + livePath},
                             ChildEnv{});
    ASSERT_TRUE(readUntil(daemon, "\n")) << daemon.output;
    std::string liveAddress = daemon.output.substr(0, daemon.output.find('\n'));
    FakeRunningCopy frozen(frozenPath, "");
    ASSERT_GE(frozen.fd, 0);
    struct Row {
        std::string address;
        bool kept;
    };
    const Row rows[] = {
        {liveAddress, true},
        {"unix:path=" + frozenPath, false},
        {"unix:path=" + root + "/no-bus-here", true},
        {"tcp:host=127.0.0.1,port=9", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.address);
        setenv("DBUS_SESSION_BUS_ADDRESS", r.address.c_str(), 1);
        plat::qt::avoidFrozenSessionBus();
        EXPECT_EQ(std::string(getenv("DBUS_SESSION_BUS_ADDRESS")), r.kept ? r.address : "disabled:");
    }
    if (before) setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ChildRun ask = runChild({"/usr/bin/dbus-send", "--session", "--dest=org.freedesktop.DBus", "--print-reply",
                             "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"},
                            {"DBUS_SESSION_BUS_ADDRESS"}, {"DBUS_SESSION_BUS_ADDRESS=" + liveAddress}, root);
    EXPECT_EQ(ask.code, 0) << ask.err;
    terminateChild(daemon, GuardMs);
    unlink(livePath.c_str());
    unlink(frozenPath.c_str());
}

// The settings file edited by hand while the program runs (the way to switch
// the notifications off): the program writes back only what it changed
// itself, so the edit is still there after it has ended.
TEST_F(ProcessEdgeTest, AHandEditOfTheSettingsSurvivesTheExit) {
    Site s = makeSite("handedit");
    Proc& p = start(args("type", "Edited around"), s);
    ASSERT_TRUE(readUntil(p, "ready\n")) << p.output;
    std::string file = s.config + "/Klemmora/klemmora.conf";
    std::string text;
    // The first start's defaults reach the file once the window is shown.
    for (long long end = nowMs() + GuardMs; nowMs() < end;) {
        text = readAll(file);
        if (text.find("notifications=on") != std::string::npos) break;
        timespec t{0, 10 * 1000 * 1000};
        nanosleep(&t, nullptr);
    }
    ASSERT_NE(text.find("notifications=on"), std::string::npos) << text;
    text.replace(text.find("notifications=on"), 16, "notifications=off");
    text.replace(text.find("pomtimerminutes=25"), 18, "pomtimerminutes=30");
    writeBytes(file + ".edit", text);
    rename((file + ".edit").c_str(), file.c_str());
    terminateChild(p, GuardMs);
    EXPECT_TRUE(exitedWith(p, 0)) << p.output;
    EXPECT_EQ(storedValue(s, "settings/notifications"), "off");
    EXPECT_EQ(storedValue(s, "settings/pomtimerminutes"), "30");
    EXPECT_EQ(storedValue(s, "sgcn"), "1");
    loadSite(s);
    EXPECT_EQ(row(0), "Edited around");
}

// A pipe or a huge file in the settings file's place: the start neither
// waits for a writer nor reads it whole. The run goes on with settings in
// memory (the working folder the set-up gives a first start), says why in
// the event log, saves the typed work and leaves the file as it was.
TEST_F(ProcessEdgeTest, APipeOrAHugeFileAsTheSettingsFileNeitherHangsNorLosesWork) {
    for (const char* kind : {"pipe", "huge"}) {
        SCOPED_TRACE(kind);
        Site s = makeSite(std::string("conf-") + kind);
        std::string file = s.config + "/Klemmora/klemmora.conf", data = root + "/data-" + kind;
        fs::create_directories(s.config + "/Klemmora");
        fs::remove(file);
        if (std::string(kind) == "pipe") ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        else writeBytes(file, "[General]\nwkdir=" + s.work + "\n" + std::string(2 * 1024 * 1024, '#'));
        ChildEnv env = copyEnvironment(s);
        env.unset.push_back("XDG_DATA_HOME");
        env.set.push_back("XDG_DATA_HOME=" + data);
        Proc& p = children.start(args("type", "Typed anyway"), env);
        ASSERT_TRUE(readUntil(p, "ready\n")) << p.output;
        terminateChild(p, GuardMs);
        EXPECT_TRUE(exitedWith(p, 0)) << p.output;
        EXPECT_NE(p.output.find("log: Settings file not read: " + file), std::string::npos) << p.output;
        struct stat st {};
        ASSERT_EQ(lstat(file.c_str(), &st), 0);
        EXPECT_EQ(std::string(kind) == "pipe", S_ISFIFO(st.st_mode));
        if (!S_ISFIFO(st.st_mode)) {
            EXPECT_GT(st.st_size, 2 * 1024 * 1024);
        }
        Site inData{data + "/Klemmora", s.config, s.run};
        loadSite(inData);
        EXPECT_EQ(row(0), "Typed anyway");
    }
}

// A pipe in a sound's place: the Pomodoro starts without its ticking, the
// log says why, and the end saves as always.
TEST_F(ProcessEdgeTest, APipeAsASoundNeitherHangsNorLosesWork) {
    Site s = makeSite("sound");
    fs::create_directories(s.work + "/sound");
    ASSERT_EQ(mkfifo((s.work + "/sound/ding.wav").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((s.work + "/sound/ringin.wav").c_str(), 0600), 0);
    plat::storeUseFolder(s.config);
    plat::storeWriteString("settings/playticking", "on");
    plat::storeWriteString("settings/playalarm", "on");
    plat::storeSync();
    plat::storeUseFolder(config);
    Proc& p = start(args("work", "With a pipe for a sound"), s);
    ASSERT_TRUE(readUntil(p, "ready\n")) << p.output;
    terminateChild(p, GuardMs);
    EXPECT_TRUE(exitedWith(p, 0)) << p.output;
    EXPECT_NE(p.output.find("log: Sound not played: " + s.work + "/sound/ding.wav: a pipe (FIFO), not a file"),
              std::string::npos)
        << p.output;
    loadSite(s);
    EXPECT_EQ(row(0), "With a pipe for a sound");
    EXPECT_EQ(storedMarks(0), "xx");
}

namespace {

long long cpuTicks(pid_t pid) {
    std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    // After the name: state, then fields 4..; utime and stime are 14 and 15.
    std::vector<std::string> f;
    std::size_t at = close + 2;
    while (at < stat.size() && f.size() < 14) {
        std::size_t end = stat.find(' ', at);
        f.push_back(stat.substr(at, end - at));
        at = end == std::string::npos ? stat.size() : end + 1;
    }
    return f.size() < 14 ? -1 : std::stoll(f[11]) + std::stoll(f[12]);
}

int openDescriptors(pid_t pid) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) ++n;
    return n;
}

}  // namespace

// Thousands of idle connections to the running copy's socket, from a
// program of the user's that opens them and never writes: the copy keeps a
// few, closes the rest, uses no CPU to speak of meanwhile, and its saves
// still have the descriptors they need.
TEST_F(ProcessEdgeTest, ThousandsOfIdleSocketClientsLeaveSavesWorkingAndTheCpuIdle) {
    Site s = makeSite("flood");
    Proc& p = start(args("type", "Under a flood"), s);
    ASSERT_TRUE(readUntil(p, "ready\n")) << p.output;
    // The copy runs with the usual limit; only this test needs more.
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    rlimit raised = lim;
    raised.rlim_cur = std::min<rlim_t>(lim.rlim_max, 8192);
    setrlimit(RLIMIT_NOFILE, &raised);
    std::string path = plat::instanceSocketPath(s.work);
    std::vector<int> clients;
    for (int i = 0; i < 2000; ++i) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) break;
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        // A full queue makes connect wait until the copy takes one off.
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd);
            continue;
        }
        clients.push_back(fd);
    }
    EXPECT_GE(clients.size(), 1500u);
    long long before = cpuTicks(p.pid);
    long long began = nowMs();
    timespec wait{2, 0};
    nanosleep(&wait, nullptr);
    long long used = cpuTicks(p.pid) - before;
    long long elapsedTicks = (nowMs() - began) * sysconf(_SC_CLK_TCK) / 1000;
    // Idle: well under half a processor (a busy loop takes all of one).
    EXPECT_LT(used * 2, elapsedTicks) << used << " of " << elapsedTicks << " ticks";
    EXPECT_LT(openDescriptors(p.pid), 200);
    // A real second start among them is still heard: an idle client gives
    // way to it.
    Proc& second = start({KLEMMORA_PROGRAM}, s);
    waitEnd(second);
    EXPECT_TRUE(exitedWith(second, 0)) << "status " << second.status << "\n" << second.output;

    terminateChild(p, GuardMs);
    for (int fd : clients) close(fd);
    setrlimit(RLIMIT_NOFILE, &lim);
    EXPECT_TRUE(exitedWith(p, 0)) << p.output;
    EXPECT_EQ(countOf(p.output, "log: Message 1025 from another program\n"), 1) << p.output;
    EXPECT_EQ(p.output.find("Too many open files"), std::string::npos) << p.output;
    loadSite(s);
    EXPECT_EQ(row(0), "Under a flood");
}

// The event log keeps its newest lines under a flood; the first line says
// how many of the oldest went.
TEST(EventLogBound, TheOldestLinesGoWithALineSayingSo) {
    EventLog log;
    for (std::size_t i = 0; i < MaxEventLogLines; ++i) appendLine(log, "line " + std::to_string(i));
    EXPECT_EQ(log.lines.size(), MaxEventLogLines);
    EXPECT_EQ(log.lines.front(), "line 0");
    appendLine(log, "one more");
    EXPECT_EQ(log.lines.front(), "Event log full: the 2000 oldest lines were dropped");
    EXPECT_EQ(log.lines[1], "line 2000");
    EXPECT_EQ(log.lines.back(), "one more");
    for (int i = 0; i < 100000; ++i) appendLine(log, "flood");
    EXPECT_LE(log.lines.size(), MaxEventLogLines);
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), log.lines.front()), 1);
    EXPECT_EQ(log.lines.front().rfind("Event log full: the ", 0), 0u) << log.lines.front();
    EXPECT_EQ(log.lines.back(), "flood");
}

// A client that connects and says nothing is closed after a few seconds of
// silence, and a client that speaks after that still gets its answer.
TEST_F(ProcessEdgeTest, AnIdleSocketClientIsClosed) {
    Site s = makeSite("idleclient");
    Proc& p = start(args("idle"), s);
    ASSERT_TRUE(readUntil(p, "ready\n")) << p.output;
    std::string path = plat::instanceSocketPath(s.work);
    RawClient idle(path);
    ASSERT_GE(idle.fd, 0);
    long long began = nowMs();
    EXPECT_EQ(idle.answers(1), "");  // the copy closed it
    EXPECT_LT(nowMs() - began, GuardMs);
    RawClient later(path);
    ASSERT_TRUE(later.send("1026 0\n"));
    EXPECT_EQ(later.answers(1), "ok\n");
    terminateChild(p, GuardMs);
    EXPECT_TRUE(exitedWith(p, 0));
}

// A working folder whose name has a byte that is not UTF-8 (made under
// another encoding), written into the settings file by hand: that very
// folder is opened, the day's file goes into it, and the settings file
// still names it after the program has written its own values.
TEST_F(ProcessEdgeTest, AWorkingFolderNameThatIsNotUtf8IsKeptAsItsBytes) {
    Site s = makeSite("bytes");
    std::string odd = root + "/caf\xe9-work";
    fs::create_directories(odd + "/dailytask");
    fs::create_directories(odd + "/stats");
    writeBytes(s.config + "/Klemmora/klemmora.conf", "[General]\nwkdir=" + odd + "\n");
    Proc& p = start(args("type", "In the odd folder"), s);
    ASSERT_TRUE(readUntil(p, "ready\n")) << p.output;
    terminateChild(p, GuardMs);
    EXPECT_TRUE(exitedWith(p, 0)) << p.output;
    EXPECT_TRUE(fs::exists(odd + "/dailytask/2026/12/DailyTask_2026-12-13.pm2"));
    EXPECT_EQ(storedValue(s, "wkdir"), odd);
    EXPECT_EQ(storedValue(s, "last2dofilename"), odd + "/dailytask/2026/12/DailyTask_2026-12-13.pm2");
    Site inOdd{odd, s.config, s.run};
    loadSite(inOdd);
    EXPECT_EQ(row(0), "In the odd folder");
}

// A UI thread that never gets round to the signals (stuck in a save, say):
// the signals wait for it a few seconds, then one more ends the process the
// ordinary way, as a user who keeps pressing Ctrl+C wants.
TEST_F(ProcessEdgeTest, SignalsEndAStuckProcessOnlyAfterTheirGraceTime) {
    Site s = makeSite("stuck");
    Proc& p = start(args("stuck", "Never saved"), s);
    ASSERT_TRUE(readUntil(p, "ready\n")) << p.output;
    long long first = nowMs();
    kill(p.pid, SIGTERM);
    kill(p.pid, SIGINT);
    long long end = first + GuardMs;
    // While it still runs; its end is reaped below.
    while (alive(p) && nowMs() < end) {
        timespec t{0, 200 * 1000 * 1000};
        nanosleep(&t, nullptr);
        kill(p.pid, SIGTERM);
    }
    long long took = nowMs() - first;
    waitEnd(p);
    EXPECT_TRUE(WIFSIGNALED(p.status) && WTERMSIG(p.status) == SIGTERM) << "status " << p.status;
    EXPECT_GE(took, 4900) << "a signal within the grace time ended it";
}
