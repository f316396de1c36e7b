// SPDX-License-Identifier: GPL-3.0-or-later
// Services of the main window, the floating timer window and the notice
// window, plus window timers. Events come back through the dispatcher
// registered with runMessageLoop (platform/events.h).
#pragma once
#include <cstdint>
#include <string>

#include "platform/surface.h"
#include "platform/types.h"

namespace plat {

enum class Cursor { Arrow, AppStarting };

// Main window. Its client area is 670 x 865; the outline is cut to a rounded
// sheet with holes by setWindowShape.
bool createMainWindow(const std::string& title, int x, int y, int width, int height);
void destroyMainWindow();
bool mainWindowExists();
void showMainWindow();
void setWindowShape(int width, int height, int cornerEllipse, const int* holeTops, int holeCount,
                    int holeLeft, int holeSize);
void setTitle(const std::string& title);
std::string title();
void invalidate(const Rect& r);
// Paint handler helper: copies the top-left width x height of the surface to the window.
void paintFrom(const Surface* s, int width, int height);
void minimizeWindow();
void restoreWindow();
bool isMinimized();
// Gives the client area a new size, keeping the window's top-left corner.
void resizeClient(int width, int height);
void startWindowDrag();  // the platform moves the window with the mouse
void flashWindow();
void setForegroundWindow();
void setCursor(Cursor c);
Point clientToScreen(Point p);
Point screenSize();

// The text caret: a bitmap-shaped bar.
void createCaret(int width, int height);
void destroyCaret();
void showCaret();
void hideCaret();
void setCaretPos(int x, int y);

// Window timers deliver Timer events with the id to the dispatcher.
bool setTimer(int id, int milliseconds);
void killTimer(int id);

// Between two whole minutes of a countdown only the title's dots and the
// blink of the task's marker change. Where the platform can show those by
// itself, the program's countdown timer sleeps until the minute, and the
// program is not woken every second.
struct SecondsShow {
    static constexpr int MaxSeconds = 60;
    static constexpr int TitleCount = 4;
    int timerId = 0;             // the countdown's timer
    std::int64_t startedMs = 0;  // monotonicMs() at the run's start
    int firstSecond = 0;         // the run's seconds to show, from this one
    int endSecond = 0;           // up to this one, when timerId fires again; at most MaxSeconds on
    std::string titles[TitleCount];
    // What second s shows, at [s - firstSecond]: the title titles[titleOf[]]
    // and the marker's phase markerPhaseOf[] (0 or 1), as the program's own
    // tick would show that second.
    std::uint8_t titleOf[MaxSeconds] = {};
    std::uint8_t markerPhaseOf[MaxSeconds] = {};
    // The marker's two phases, one above the other, shown at markerX,
    // markerY of the main window. None: no marker.
    const Surface* marker = nullptr;
    int markerX = 0, markerY = 0, markerWidth = 0, markerHeight = 0;
};
// True when the platform shows them: timerId then fires at endSecond, or at
// the run's next whole second once any other event reaches the program (it
// may change what is shown). False where it cannot, and nothing changed.
bool carrySeconds(const SecondsShow& show);

// Tooltips of rectangles of the main window.
bool addTooltip(int id, const Rect& r, const std::string& text);

// Floating timer window: frameless, always on top, translucent, rounded,
// dragged by its body. It paints the given surface's top-left 56 x 56.
struct TimerWindowSpec {
    int x = 0, y = 0, size = 56;
    int opacity = 191;        // of 255
    int cornerEllipse = 15;
    std::string title;
    const Surface* face = nullptr;
};
bool openTimerWindow(const TimerWindowSpec& spec);
// Closes it (when open) and returns its last top-left corner in *pos.
bool closeTimerWindow(Point* pos);
void invalidateTimerWindow();

// The translucent notice window of the update check.
bool openNoticeWindow(const std::string& text, int opacity);
void closeNoticeWindow();

}  // namespace plat
