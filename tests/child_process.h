// Runs a built program as a child process and collects what it printed.
#pragma once
#include <string>
#include <vector>

struct ChildRun {
    int code = -1;  // exit code, or 128 + the signal that ended it
    std::string out, err;
};

// The child gets this process's environment without the variables named in
// unset, plus the NAME=value entries of set. scratch is a folder for the
// captured output.
ChildRun runChild(const std::vector<std::string>& args, const std::vector<std::string>& unset,
                  const std::vector<std::string>& set, const std::string& scratch);
