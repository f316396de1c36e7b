// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/state/event_log.h"

#include <cstdio>
#include <string>

#include "build_stamp.h"

#include "app/state/app.h"
#include "platform/services.h"
#include "support/format.h"

namespace {

// Leading digits of a version text such as "6.1.0-18-amd64".
void versionNumbers(const std::string& release, int& major, int& minor, int& build) {
    // Zeroed first because sscanf leaves a number it cannot read untouched: "6.1.0-18-amd64" gives
    // 6, 1 and 0, while "6.1" fills two and build stays 0.
    major = minor = build = 0;
    std::sscanf(release.c_str(), "%d.%d.%d", &major, &minor, &build);
}

}  // namespace

void logEvent(App& a, const std::string& text) {
    if (plat::isUiThread()) {
        appendLine(a.log, text);
        return;
    }
    // The lambda refers to the caller's own text, which works only because this call returns after
    // the line is appended; if it merely queued the lambda, text could be gone by then.
    plat::runOnUiThread([&a, &text] { appendLine(a.log, text); });
}

void logStartupLines(App& a) {
    logEvent(a, ProductName);
    logEvent(a, std::string("built on ") + KLEMMORA_BUILT_ON);
    const auto& d = a.dateStamp;
    logEvent(a, formatText(" ----   %d-%d-%d, ore %02d:%02d   ----", d.year, d.month, d.day, d.hour, d.minute));
}

void logOsLines(App& a) {
    plat::OsInfo os = plat::osInfo();
    if (!os.ok) {
        logEvent(a, "NO Info su OS!");
        return;
    }
    int major, minor, build;
    versionNumbers(os.release, major, minor, build);
    logEvent(a, os.name + formatText(" ver %d.%d - ", major, minor) + os.servicePack);
    logEvent(a, formatText("(Build %d) ", build));
}

