// SPDX-License-Identifier: GPL-3.0-or-later
// Events from the window system, delivered one at a time on the UI thread to
// the program's dispatcher.
#pragma once
#include <functional>
#include <string>

namespace plat {

enum class EventKind {
    Close,          // close box, system menu, Alt+F4
    Size,           // a = size kind (SizeRestored, SizeMinimized, SizeMaximized), x/y = client size
    SetFocus,
    KillFocus,
    Paint,
    KeyDown,        // a = virtual key
    KeyUp,          // a = virtual key
    Char,           // a = Windows-1252 code 0..255
    Command,        // a = command id
    Timer,          // a = timer id
    LButtonDown,    // x, y client position
    LButtonUp,
    LButtonDblClk,
    RButtonDown,
    RButtonUp,
    TimerWindowKey, // a = virtual key pressed in the floating timer window
    TimerWindowClosed,  // the floating timer window was closed by the system
    TimerWindowTip, // the floating timer window asks for its tooltip text
    User,           // a = message number (1025..1028), b = its parameter
    ScaleChanged,   // the window's pixels changed size: the pictures are made again
};

enum SizeKind : int { SizeRestored = 0, SizeMinimized = 1, SizeMaximized = 2 };

// The modifier keys held when a key event happened, as the keyboard reported
// them with the event itself. AltGr arrives as Ctrl + Alt, as on Windows.
// Events the program sends to itself carry ModsUnknown.
enum KeyMods : int { ModsUnknown = -1, ModNone = 0, ModShift = 1, ModCtrl = 2, ModAlt = 4 };

struct Event {
    EventKind kind{};
    int a = 0;
    int b = 0;
    int x = 0;
    int y = 0;
    int mods = ModsUnknown;  // KeyDown, KeyUp and Char from the keyboard
};

// The dispatcher returns text only for TimerWindowTip; otherwise empty.
using Dispatcher = std::function<std::string(const Event&)>;

// Creates the toolkit's application object; call once before anything else.
bool initBackend(int argc, char** argv);
void setDispatcher(Dispatcher d);
// Runs the loop until quit(); returns the code given to quit().
int runMessageLoop();
void postQuit(int code);
bool quitPosted();
// Processes pending events without blocking (used while polling).
void processEvents();

}  // namespace plat
