// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/common/shared.h"

#include <cstdio>

#include "platform/events.h"
#include "platform/instance.h"
#include "platform/services.h"
#include "platform/tray.h"
#include "platform/window.h"

namespace plat {

// Without a handler, any button stores its id as the result and reports true. With one, the
// handler's return value decides and the result is left to it.
bool Dialog::press(int id) {
    if (!onCommand) {
        result = id;
        return true;
    }
    return onCommand(*this, id);
}

namespace common {

int unattendedAnswer(const MessageBoxSpec& spec) {
    std::fprintf(stderr, "klemmora: %s: %s\n", spec.caption.c_str(), spec.text.c_str());
    // The mask drops flags unrelated to the buttons; sets not listed here get OK.
    switch (spec.flags & MbButtonsMask) {
        case MbYesNo: return IdNo;
        case MbYesNoCancel: return IdCancel;
        default: return IdOk;
    }
}

void closeEverything() {
    closeTimerWindow(nullptr);
    closeNoticeWindow();
    destroyCaret();
    destroyMainWindow();
    destroyTrayIcon();
    releaseInstance();
    stopSound();
    // Runs last, so that events raised by the calls above are handled.
    processEvents();
}

}  // namespace common
}  // namespace plat
