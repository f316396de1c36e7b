// SPDX-License-Identifier: GPL-3.0-or-later
// Stored window positions that the screens may no longer show, and where
// a window asked for there must come to lie: on the work area of the
// nearest screen, whole, or where it was asked when it already lies whole.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace screen_places {

struct Place {
    const char* name;
    int x, y;           // asked for
    int left, top;      // where it must come to be
};

// The work area of the screen the window lies on.
inline RECT workAreaOf(HWND w) {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &mi);
    return mi.rcWork;
}

// The cases for a window of `width` x `height` device pixels on the first
// screen's work area `work` (the window fits it).
inline std::vector<Place> placesFor(const RECT& work, int width, int height) {
    const int right = work.right - width, bottom = work.bottom - height;
    const int x = work.left + std::min(40, right - int(work.left)), y = work.top + std::min(10, bottom - int(work.top));
    return {
        {"far right", work.right + 600, y, right, y},
        {"half off the right edge", work.right - width / 2, y, right, y},
        {"far below", x, work.bottom + 500, x, bottom},
        {"negative", -4000, -3000, work.left, work.top},
        {"far right and below", work.right + 900, work.bottom + 900, right, bottom},
        {"normal", x, y, x, y},
    };
}

// Opens a window at each place through `open` (returning it) and checks
// where it came to be; `close` takes it down again.
inline void checkPlaces(const RECT& work, int width, int height, const std::function<HWND(int, int)>& open,
                        const std::function<void()>& close) {
    ASSERT_LE(width, work.right - work.left);
    ASSERT_LE(height, work.bottom - work.top);
    for (const Place& p : placesFor(work, width, height)) {
        SCOPED_TRACE(testing::Message() << p.name << " at " << p.x << "," << p.y);
        HWND w = open(p.x, p.y);
        ASSERT_NE(w, nullptr);
        RECT r{};
        GetWindowRect(w, &r);
        EXPECT_EQ(r.left, p.left);
        EXPECT_EQ(r.top, p.top);
        EXPECT_EQ(r.right - r.left, width);
        EXPECT_EQ(r.bottom - r.top, height);
        const RECT area = workAreaOf(w);
        EXPECT_GE(r.left, area.left);
        EXPECT_GE(r.top, area.top);
        EXPECT_LE(r.right, area.right);
        EXPECT_LE(r.bottom, area.bottom);
        close();
    }
}

}  // namespace screen_places
