// SPDX-License-Identifier: GPL-3.0-or-later
// On a Wayland session the program asks Qt for X11 (XWayland) unless the user
// chose a platform.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <tuple>
#include <string>

#include "platform/qt/qt_state.h"

namespace {

// Runs plat::qt::preferXWayland() over a table of environment settings and checks what
// QT_QPA_PLATFORM holds afterwards. env and put read and write a variable as an optional, so that
// an unset variable and one set to the empty string stay two different cases. The test changes the
// environment of the whole process, so it saves the three variables before the first row and
// writes them back after the last.
std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

void put(const char* name, const std::optional<std::string>& v) {
    if (v) setenv(name, v->c_str(), 1);
    else unsetenv(name);
}

}  // namespace

TEST(WaylandTest, XWaylandIsChosenOnlyWhenBothAreThereAndNothingWasChosen) {
    struct Case {
        std::optional<std::string> wayland, display, platform, expect;
    };
    const Case cases[] = {
        {"wayland-0", ":0", std::nullopt, "xcb"},
        {"wayland-0", ":0", "", "xcb"},
        {"wayland-0", ":0", "wayland", "wayland"},
        {"wayland-0", ":0", "offscreen", "offscreen"},
        {"wayland-0", std::nullopt, std::nullopt, std::nullopt},  // no XWayland: Qt chooses
        {"wayland-0", "", std::nullopt, std::nullopt},
        {std::nullopt, ":0", std::nullopt, std::nullopt},         // plain X11
        {"", ":0", std::nullopt, std::nullopt},
    };
    const auto saved = std::make_tuple(env("WAYLAND_DISPLAY"), env("DISPLAY"), env("QT_QPA_PLATFORM"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wayland.value_or("-") + " " + c.display.value_or("-") + " " + c.platform.value_or("-"));
        put("WAYLAND_DISPLAY", c.wayland);
        put("DISPLAY", c.display);
        put("QT_QPA_PLATFORM", c.platform);
        plat::qt::preferXWayland();
        auto got = env("QT_QPA_PLATFORM");
        // Without an expected value the variable must be as the row set it, or still unset if the
        // row gave none.
        EXPECT_EQ(got.value_or("<unset>"), c.expect.value_or(c.platform.value_or("<unset>")));
    }
    put("WAYLAND_DISPLAY", std::get<0>(saved));
    put("DISPLAY", std::get<1>(saved));
    put("QT_QPA_PLATFORM", std::get<2>(saved));
}
