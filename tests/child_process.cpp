/*
 * Runs a program to its end and returns its exit code with everything it printed. The child's
 * environment is built first, then its standard output and error go to two files in the scratch
 * folder, which are read back once it has ended. Those file names are fixed, so runs that overlap
 * need separate scratch folders.
 */
#include "tests/child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/harness.h"

extern char** environ;

namespace {

std::vector<std::string> childEnvironment(const std::vector<std::string>& unset, const std::vector<std::string>& set) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        bool keep = true;
        // The "=" makes the whole name match: unsetting HOME removes "HOME=/x" but keeps
        // "HOMEPAGE=y".
        for (const auto& name : unset) keep = keep && v.rfind(name + "=", 0) != 0;
        if (keep) env.push_back(v);
    }
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

}  // namespace

ChildRun runChild(const std::vector<std::string>& args, const std::vector<std::string>& unset,
                  const std::vector<std::string>& set, const std::string& scratch) {
    std::vector<std::string> all = args, env = childEnvironment(unset, set);
    // These pointers point into the strings of all and env, so neither vector may change before
    // execve.
    std::vector<char*> argv, envp;
    for (auto& s : all) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    const std::string outPath = scratch + "/child-out.txt", errPath = scratch + "/child-err.txt";
    // Opened before the fork: the child of a threaded process only calls
    // async-signal-safe functions.
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_t pid = fork();
    if (pid == 0) {
        // The duplicates on 1 and 2 lack the close-on-exec flag, so they survive execve while out
        // and err close.
        dup2(out, 1);
        dup2(err, 2);
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails; _exit skips the exit handlers and stream buffers copied
        // from the parent.
        _exit(127);
    }
    close(out);
    close(err);
    int status = 0;
    waitpid(pid, &status, 0);
    ChildRun r;
    // A child killed by signal 9 gives 137.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = readAll(outPath);
    r.err = readAll(errPath);
    return r;
}
