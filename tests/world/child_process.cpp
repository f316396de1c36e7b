// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/world/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "tests/world/world.h"

// Builds an argument list and an environment, forks, execs, and collects the child's output and
// wait status. Two paths share the fork step: runChild sends both streams to files and waits for
// the end, while startChild hands back a Child whose pipe the caller reads with readUntil. A
// started Child then goes through finishChild, terminateChild or killChild, which reap it and
// close the pipe; the reaped flag makes a second such call do nothing.
extern char** environ;

namespace {

// Entries read NAME=value, so the "=" is added to match whole names: HOME drops HOME=/root but
// keeps HOMEPAGE=x, while LC_* drops LC_ALL=C.
bool dropped(const std::string& entry, const std::vector<std::string>& unset) {
    for (const auto& name : unset) {
        bool prefix = !name.empty() && name.back() == '*';
        std::string start = prefix ? name.substr(0, name.size() - 1) : name + "=";
        if (entry.rfind(start, 0) == 0) return true;
    }
    return false;
}

std::vector<std::string> childEnvironment(const ChildEnv& e) {
    std::vector<std::string> env;
    for (char** v = environ; *v; ++v)
        if (!dropped(*v, e.unset)) env.push_back(*v);
    // Appended without a search for the same name, so a variable to be replaced must be in unset
    // too, or the child gets it twice.
    env.insert(env.end(), e.set.begin(), e.set.end());
    return env;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Forks and execs with the given descriptors as standard output and error
// (-1: keep this process's). The strings are made before the fork.
pid_t forkExec(std::vector<std::string> args, const ChildEnv& e, int out, int err, int asUser) {
    std::vector<std::string> env = childEnvironment(e);
    std::vector<char*> argv = pointersTo(args), envp = pointersTo(env);
    pid_t pid = fork();
    if (pid == 0) {
        if (out >= 0) dup2(out, 1);
        if (err >= 0) dup2(err, 2);
        // The user id goes last: once root is given up, the process may no longer change its
        // groups.
        if (asUser != NoUser && (setgroups(0, nullptr) != 0 || setgid(asUser) != 0 || setuid(asUser) != 0)) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

}  // namespace

long long nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

ChildRun runChild(const std::vector<std::string>& args, const std::vector<std::string>& unset,
                  const std::vector<std::string>& set, const std::string& scratch) {
    const std::string outPath = scratch + "/child-out.txt", errPath = scratch + "/child-err.txt";
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_t pid = forkExec(args, {unset, set}, out, err, NoUser);
    close(out);
    close(err);
    int status = 0;
    waitpid(pid, &status, 0);
    ChildRun r;
    // A child ended by signal 9 gives 128 + 9 = 137.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = readAll(outPath);
    r.err = readAll(errPath);
    return r;
}

Child startChild(const std::vector<std::string>& args, const ChildEnv& env, int asUser) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    Child c;
    c.pid = forkExec(args, env, fds[1], -1, asUser);
    // While this process held the write end too, read would never report the end of the output.
    close(fds[1]);
    c.out = fds[0];
    return c;
}

bool readUntil(Child& c, const std::string& text, int guardMs) {
    long long end = nowMs() + guardMs;
    while (c.output.find(text) == std::string::npos) {
        if (c.outputEnded) return false;
        pollfd pf{c.out, POLLIN, 0};
        int left = static_cast<int>(end - nowMs());
        if (left <= 0 || poll(&pf, 1, left) <= 0) return false;
        char buf[4096];
        ssize_t n = read(c.out, buf, sizeof buf);
        if (n <= 0) {
            c.outputEnded = true;
            return false;
        }
        c.output.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

void finishChild(Child& c, int guardMs) {
    if (c.reaped) return;
    long long end = nowMs() + guardMs;
    // A text the output is not expected to hold, so this reads to the end or the deadline; the
    // wait below shares the same guard time.
    readUntil(c, "\x01never\x01", guardMs);
    while (waitpid(c.pid, &c.status, WNOHANG) == 0) {
        if (nowMs() > end) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &c.status, 0);
            break;
        }
        usleep(10000);
    }
    close(c.out);
    c.reaped = true;
}

void terminateChild(Child& c, int guardMs) {
    if (c.reaped) return;
    kill(c.pid, SIGTERM);
    finishChild(c, guardMs);
}

void killChild(Child& c, int signal) {
    if (c.reaped) return;
    kill(c.pid, signal);
    // This wait has no deadline, so the signal must be one that ends the child.
    waitpid(c.pid, &c.status, 0);
    close(c.out);
    c.reaped = true;
}

bool exitedWith(const Child& c, int code) { return WIFEXITED(c.status) && WEXITSTATUS(c.status) == code; }

bool alive(const Child& c) {
    if (c.reaped || c.pid <= 0) return false;
    siginfo_t info{};
    // WNOWAIT leaves an ended child's status for the later reaping; si_pid stays 0 while nothing
    // has ended.
    return waitid(P_PID, id_t(c.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}
