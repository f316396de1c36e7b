#include "app/remote.h"

#include <cctype>

#include "app/app.h"
#include "app/dispatch.h"
#include "app/event_log.h"
#include "platform/instance.h"

namespace {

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
    // Before the window exists or once it is gone there is nothing to act on.
    if (!a.windowCreated || a.destroyed) return false;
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
        case plat::InstanceClaim::Unavailable:
            // Refusing to start would leave the user without the sheet;
            // the log says that a second copy could not be ruled out.
            logEvent(a, "Could not check for another running copy");
            return false;
    }
    return false;
}
