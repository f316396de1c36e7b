// SPDX-License-Identifier: GPL-3.0-or-later
// One running copy of the program per working directory, and the local
// message interface through which other processes of the same user reach
// that copy. Messages are short text lines; the program decides what they
// mean, this layer only carries them.
#pragma once
#include <functional>
#include <string>

namespace plat {

enum class InstanceClaim {
    Owner,        // this process is now the running copy for the folder
    HandedOver,   // another copy runs for the folder and was given the line
    Refused,      // another copy runs for the folder but would not act on it (it is closing)
    NoAnswer,     // another copy holds the folder but did not answer (stopped or hung)
    Unavailable,  // neither could be made sure (no private runtime folder, say)
};

// Becomes the running copy for the working directory, or hands the line to
// the copy that already is one. A socket left behind by a copy that was
// killed does not count as a running copy.
InstanceClaim claimInstance(const std::string& workDir, const std::string& handOverLine);

// Receives the lines other processes send to the running copy, one at a time
// on the UI thread, without their newline. The handler's answer goes back to
// the sender ("ok" or "bad"). A line longer than MaxInstanceLine bytes is
// passed cut to MaxInstanceLine + 1 bytes, answered and ends its connection.
constexpr int MaxInstanceLine = 32;
void onInstanceLine(std::function<bool(const std::string&)> handler);


// Stops being the running copy (removes the socket).
void releaseInstance();

}  // namespace plat
