// SPDX-License-Identifier: GPL-3.0-or-later
// Runs built programs as child processes: the program under test, its
// helpers, the set-up program. Between fork and exec the child makes only
// async-signal-safe calls, as the parent has threads.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// The child's environment: this process's, without the variables named in
// unset (a name ending in '*' stands for every name it begins), plus the
// NAME=value entries of set.
struct ChildEnv {
    std::vector<std::string> unset, set;
};

// A finished run whose output went to files.
struct ChildRun {
    int code = -1;  // exit code, or 128 + the signal that ended it
    std::string out, err;
};

// Runs the program to its end. scratch is a folder for the captured output.
ChildRun runChild(const std::vector<std::string>& args, const std::vector<std::string>& unset,
                  const std::vector<std::string>& set, const std::string& scratch);

// A running child whose standard output comes through a pipe; its standard
// error is this process's.
struct Child {
    pid_t pid = -1;
    int out = -1;
    std::string output;  // what was read of it so far
    bool outputEnded = false;  // its output closed before the guard time ran out
    bool reaped = false;
    int status = -1;  // the wait status once reaped
};

constexpr int NoUser = -1;

// Starts the program; asUser, where given, is the user and group id the
// child takes before exec (only root can). pid is -1 when no pipe could be made.
Child startChild(const std::vector<std::string>& args, const ChildEnv& env, int asUser = NoUser);
// Reads the output until it holds text; false when the output ended or
// guardMs passed first.
bool readUntil(Child& c, const std::string& text, int guardMs);
// Reads the output to its end, waits for the child and reaps it; a child
// still running after guardMs is killed with SIGKILL.
void finishChild(Child& c, int guardMs);
// Asks the child to end as a logout does (SIGTERM), then finishes it as above.
void terminateChild(Child& c, int guardMs);
// Sends the signal and reaps the child without reading more.
void killChild(Child& c, int signal);
bool exitedWith(const Child& c, int code);
// Whether the child still runs; one that ended is left to be reaped.
bool alive(const Child& c);

// The monotonic clock in milliseconds, for the deadlines of waits on children.
long long nowMs();
