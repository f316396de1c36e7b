// The diagnostic event log: plain lines appended by every part of the program.
#pragma once
#include <string>
#include <vector>

struct EventLog {
    std::vector<std::string> lines;
};

