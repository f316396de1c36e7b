// The diagnostic event log: plain lines appended by every part of the program.
#pragma once
#include <string>
#include <vector>

struct App;

struct EventLog {
    std::vector<std::string> lines;
};

// Appends a line; from another thread the line is handed to the UI thread,
// which appends it, and the caller waits for that.
void logEvent(App& a, const std::string& text);
// The start-up lines and the operating-system lines of window creation.
void logStartupLines(App& a);
void logOsLines(App& a);
// Command 1114.
void saveCheckUp(App& a);
