// SPDX-License-Identifier: GPL-3.0-or-later
// What another client of the X server sees of the program: a connection of
// the test's own reads window titles, properties, pixels and shapes, and asks
// the window manager for what a task bar asks, as any other client would.
// Beside it the waits that keep the program handling the server's events, and
// the program started on the server for a test.
#pragma once
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/state/app.h"
#include "platform/modal.h"
#include "tests/world/world.h"

class Observer {
public:
    Observer();
    ~Observer();
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;

    bool ok() const;
    xcb_connection_t* connection() const { return c_; }
    xcb_window_t root() const;

    xcb_atom_t atom(const char* name);
    std::string atomName(xcb_atom_t a);

    // A property's bytes whatever its format; "<none>" when the server gave no answer.
    std::string property(xcb_window_t w, xcb_atom_t prop);
    // A text property (8-bit); empty when the window has none.
    std::string text(xcb_window_t w, const char* prop);
    // A property's 32-bit words; empty when the window has none.
    std::vector<std::uint32_t> words(xcb_window_t w, const char* prop);
    // The window's title as a window manager reads it.
    std::string title(xcb_window_t w) { return text(w, "_NET_WM_NAME"); }
    // A property of atoms, by their names.
    std::vector<std::string> atoms(xcb_window_t w, const char* prop);

    // The events some client of the server asked for on the window.
    std::uint32_t allEventMasks(xcb_window_t w);
    // The pixels of a rectangle of the window as the server holds them.
    std::vector<std::uint8_t> pixels(xcb_window_t w, int x, int y, int width, int height);
    // The screen's pixel at the window's point (0xRRGGBB), or -1.
    long screenPixel(xcb_window_t w, int x, int y);
    // The window's bounding shape as the server holds it, in device pixels.
    std::vector<xcb_rectangle_t> shape(xcb_window_t w);

    xcb_window_t parent(xcb_window_t w);
    std::vector<xcb_window_t> children(xcb_window_t w);
    // Every window below w, w included.
    void descendants(xcb_window_t w, std::vector<xcb_window_t>& out);

    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // Where the window lies on the screen, and its size.
    Geometry geometry(xcb_window_t w);
    // WM_STATE: 1 shown, 3 minimised, -1 none.
    int wmState(xcb_window_t w);

    // Whether some client holds the pointer or the keyboard: a grab of our
    // own succeeds only where none does (and is let go at once).
    bool pointerGrabbed();
    bool keyboardGrabbed();
    xcb_window_t selectionOwner(const char* selection);

    // Asks the window manager to minimise a window, as a task bar does.
    void iconify(xcb_window_t w);
    // Asks the window manager to bring a window up, as a task bar's button does.
    void activate(xcb_window_t w);
    // Covers the window's point with a red window of our own, then takes it
    // away, which leaves that part to be repainted by the program; both have
    // reached the server when this returns.
    void coverAndUncover(xcb_window_t w, int x, int y);

private:
    xcb_connection_t* c_;
};

// Lets the program run for a while, its timers and the server's events included.
void runFor(int ms);

// Runs the program until done() holds or the deadline passes; the deadline
// is long, as a window manager on a loaded machine can take seconds to act,
// and a wait that is met ends at once.
bool runUntil(const std::function<bool()>& done, int ms = 20000);

// Runs a tool of the desktop (xdotool, setxkbmap) to its end while the
// program goes on handling what the server sends it. What the tool did
// reaches the program a moment later: a test waits for its effect.
bool runTool(const QString& program, const QStringList& args);

// The program on the X server the environment names, started as for a
// user: a site of its own, a user who answers No and cancels, the main
// window shown. The tear-down ends it and removes the site.
class ProgramOnServer : public ::testing::Test {
protected:
    // Fails the test where there is no X server or the window cannot be made.
    void startOnServer(const std::string& siteName);
    void TearDown() override;
    // The program's own dispatcher again, after a test's that held its locals.
    void dispatchToProgram();

    world::Site site;
    plat::ScriptedUser user;
    std::unique_ptr<App> app;
    Observer observer;
    xcb_window_t window = 0;  // the main window
};
