// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/countdown/tray.h"
#include "app/files/file_sync.h"
#include "app/state/app.h"

#include "app/dialogs/version_check.h"
#include "app/view/render.h"
#include "platform/events.h"
#include "platform/surface.h"

App::App() { view.edited = &todo.lines; }

App::~App() {
    // The window may outlive this state (tests make many); it must not call back into it.
    plat::setDispatcher({});
    stopWatchingDataFiles();
    plat::cancelPrefetch();
    joinVersionCheck(*this);
    destroyPageGraphics(*this);
    tearDownTray(*this);
}
