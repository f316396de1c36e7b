// SPDX-License-Identifier: GPL-3.0-or-later
// The running copy's message interface for other processes: a second start
// of the program hands over to the running copy through it, and other
// programs of the same user may send the window's public messages.
#pragma once
#include <string>

struct App;

// One message line: "<message> <parameter>", for instance "1025 0". Only
// the window's public messages 1025 (to the front), 1026 (switch the
// update-check timer) and 1027 (delete before the caret) are accepted.
std::string remoteMessageLine(int message, int param);
bool parseRemoteMessage(const std::string& line, int& message, int& param);

// Carries out a line another process sent; false when it was refused.
bool onRemoteLine(App& a, const std::string& line);

// Makes this process the running copy for the working directory. True when
// another copy already runs there: it was asked to come to the front, and
// this start is to end.
bool handOverToRunningCopy(App& a);
