// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop around the program: the system tray's icon with its menu, and
// the desktop's notification service.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/surface.h"

namespace plat {

// Whether the desktop shows tray icons at all.
bool systemTrayAvailable();
// Whether an icon made while there is no tray appears by itself once a tray
// host starts, and again after the host restarts; where it does, the icon is
// made whether or not a tray is there yet, and shows nothing until one is.
bool systemTrayWatched();

// A menu entry; choosing it hands its event to the dispatcher.
struct TrayItem {
    std::string text;
    Event event;
    bool enabled = true;
};

// Creates the tray icon (showing the program icon) unless it exists; a click
// on it hands onClick to the dispatcher. While a message box waits for its
// answer, the icon and its menu do nothing.
bool createTrayIcon(const Event& onClick, const std::string& toolTip);
void destroyTrayIcon();
void setTrayMenu(const std::vector<TrayItem>& items);
// Shows the surface's top-left width x height; a null surface shows the
// program icon.
void setTrayIcon(const Surface* face, int width, int height);
void setTrayToolTip(const std::string& cp1252);

// Sends a desktop notification and returns at once. done runs later on the
// UI thread with an empty text when the service took it, else the reason.
void notifyDesktop(const std::string& summaryCp1252, const std::string& bodyCp1252,
                   std::function<void(const std::string& error)> done);
// Takes the last notification down where it is still shown: its question
// has been answered in the program.
void withdrawDesktopNotification();

}  // namespace plat
