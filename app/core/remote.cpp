// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core/remote.h"

#include <cctype>

#include "app/core/dispatch.h"
#include "app/state/app.h"
#include "app/state/event_log.h"
#include "platform/instance.h"
#include "platform/modal.h"

namespace {

constexpr const char* ClosingCopyText =
    "Klemmora is already open for this working folder, but it is closing\n"
    "and waits for an answer there. Answer it, then start Klemmora again.";
constexpr const char* SilentCopyText =
    "Klemmora is already open for this working folder, but it does not answer.\n"
    "It may be stopped or busy. Bring it back or end it, then start Klemmora again.\n"
    "A second copy is not started: it would save over the first one's work.";
constexpr const char* NoGuardText =
    "Klemmora cannot make sure that it runs only once for this working folder:\n"
    "no private folder for its lock could be made.\n"
    "Do not start it a second time for this folder.";

bool isPublicMessage(int m) { return m == MsgForeground || m == MsgSwitchUpdateTimer || m == MsgDeleteBeforeCaret; }

// Digits only, with an optional minus sign, and few enough to fit an int.
bool parseNumber(const std::string& s, int& out) {
    std::size_t i = s.size() > 0 && s[0] == '-' ? 1 : 0;
    if (s.size() == i || s.size() - i > 9) return false;
    long long v = 0;
    for (std::size_t k = i; k < s.size(); ++k) {
        if (s[k] < '0' || s[k] > '9') return false;
        v = v * 10 + (s[k] - '0');
    }
    out = static_cast<int>(i ? -v : v);
    return true;
}

// What the log shows of a refused line: its printable start.
std::string shown(const std::string& line) {
    std::string out;
    for (char c : line.substr(0, 20)) out += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    return out;
}

}  // namespace

std::string remoteMessageLine(int message, int param) {
    return std::to_string(message) + " " + std::to_string(param);
}

bool parseRemoteMessage(const std::string& line, int& message, int& param) {
    std::size_t space = line.find(' ');
    if (space == std::string::npos || line.size() > 32) return false;
    int m = 0, p = 0;
    if (!parseNumber(line.substr(0, space), m) || !parseNumber(line.substr(space + 1), p)) return false;
    if (!isPublicMessage(m)) return false;
    message = m;
    param = p;
    return true;
}

bool onRemoteLine(App& a, const std::string& line) {
    int message = 0, param = 0;
    if (!parseRemoteMessage(line, message, param)) {
        logEvent(a, "Message from another program ignored: " + shown(line));
        return false;
    }
    // Once the window is closing there is nothing to act on; before it
    // exists, it comes to the front anyway as it is shown.
    if (a.destroyed) return false;
    if (!a.windowCreated) return message == MsgForeground;
    logEvent(a, "Message " + std::to_string(message) + " from another program");
    sendUser(a, message, param);
    return true;
}

bool handOverToRunningCopy(App& a) {
    switch (plat::claimInstance(a.workDir, remoteMessageLine(MsgForeground, 0))) {
        case plat::InstanceClaim::HandedOver: return true;
        case plat::InstanceClaim::Owner:
            plat::onInstanceLine([&a](const std::string& line) { return onRemoteLine(a, line); });
            return false;
        // The user started the program and must learn why no window comes.
        case plat::InstanceClaim::Refused:
            plat::messageBox({ClosingCopyText, "Klemmora", plat::MbIconInformation, false});
            return true;
        case plat::InstanceClaim::NoAnswer:
            plat::messageBox({SilentCopyText, "Klemmora", plat::MbIconWarning, false});
            return true;
        case plat::InstanceClaim::Unavailable:
            // Refusing to start would leave the user without the sheet, so
            // the user is told that a second copy could not be ruled out.
            logEvent(a, "Could not check for another running copy");
            plat::messageBox({NoGuardText, "Klemmora", plat::MbIconWarning, false});
            return false;
    }
    return false;
}
