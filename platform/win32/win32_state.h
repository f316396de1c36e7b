// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 backend's own state: one record for the whole backend, so that
// resetBackend can put back what a test needs put back, and every file of
// the backend finds what the others keep. Beside it, the calls its files
// share: the UI thread's hidden window (calls from other threads and the
// session's end arrive there) and the conversion of the program's text.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/events.h"
#include "platform/modal.h"
#include "platform/surface.h"
#include "platform/tray.h"
#include "platform/types.h"

namespace plat::win32 {

// A rectangle of the main window with its tooltip text.
struct TipArea {
    int id = 0;
    RECT rect{};
    std::string text;
};

// The dialog font of a table and its units in pixels, as the desktop
// computes them for a dialog template with that font.
struct DialogUnits {
    HFONT font = nullptr;
    int avgCharWidth = 6;
    int charHeight = 13;
};

// The windows: the main window, the floating timer window and the notice.
struct GuiState {
    HWND main = nullptr;
    HWND tips = nullptr;         // the window buttons' tooltips
    HWND timerWindow = nullptr;
    HWND timerTips = nullptr;
    HWND notice = nullptr;
    const Surface* timerFace = nullptr;
    std::vector<std::uint32_t> timerLastPainted;  // the face as last painted
    std::string timerTitle;
    std::string timerTipText;  // kept alive while the tooltip shows it
    std::wstring timerTipWide;  // the same, as the tooltip control reads it
    std::string title;
    std::vector<TipArea> tipAreas;
    // The texts of the buttons' tooltips: the control keeps a pointer to
    // each, so they are never freed.
    std::vector<std::wstring*> tipTexts;
    std::map<int, int> timers;  // id -> interval in ms, for the active ones
    std::map<int, int> lastIntervals;
    HRGN shape = nullptr;       // a copy of the window's outline, for checks
    HDC paintDc = nullptr;      // set while the main window paints
    RECT paintRect{};
    // The caret: the window's own system caret, tracked here because the
    // system hides it whenever the window loses the keyboard.
    bool caretMade = false;
    int caretHides = 1;
    POINT caretAt{-1, -1};
    HBITMAP caretBitmap = nullptr;
    HCURSOR busyCursor = nullptr;
    bool busy = false;
    const ScriptedUser* scripted = nullptr;
    int modalDepth = 0;  // message boxes, menus and dialogs waiting for the user
    bool closing = false;
    // The outline as last asked for, in the program's pixels, to cut it
    // again when the window's resolution changes.
    struct Outline {
        int width = 0, height = 0, corner = 0, holeLeft = 0, holeSize = 0;
        std::vector<int> holeTops;
    } outline;
    int timerSize = 0, timerCorner = 0;
    POINT caretSize{0, 0};
    POINT askedSize{0, 0};  // the client size the program last gave the window, in its pixels
    std::uint64_t invalidatedPixels = 0;  // all the main window was asked to repaint
};

// The tray icon, on a hidden window of its own.
struct TrayState {
    HWND owner = nullptr;
    bool shown = false;
    Event onClick;
    std::vector<TrayItem> items;
    HICON face = nullptr;  // the drawn face; nullptr while the program icon shows
    std::string tip;
    HWND keepInFront = nullptr;  // in front when the icon was added
    int keepChecks = 0;
};

// The running copy of a working directory: its mutex, its pipe and the
// thread that serves the pipe.
struct InstanceState {
    HANDLE mutex = nullptr;
    std::string pipeName;
    std::thread server;
    std::atomic<bool> stopping{false};
    std::function<bool(const std::string&)> handler;
};

// Why the last file call of a thread failed: the C library's number, and
// the system's behind it (0 when there is none).
struct FileError {
    int code = 0;
    DWORD system = 0;
};

// resetBackend closes the windows, the tray icon and the running copy, and
// puts back the loop, the clocks, the URL sink, the scripted user and the
// unattended flag; the last part of the record it leaves alone.
struct Win32State {
    // The message loop (events_win32.cpp).
    Dispatcher dispatcher;
    bool quitPosted = false;
    int quitCode = 0;

    GuiState gui;
    TrayState tray;
    InstanceState instance;

    // The clocks as a test holds them (clock_win32.cpp).
    std::optional<std::int64_t> monotonicOverride;
    std::optional<LocalTime> clockOverride;

    // Small services (services_win32.cpp).
    std::function<void(const std::string&)> urlSink;
    std::string playing;  // the sound file now playing
    HHOOK boxHook = nullptr;  // watches for the yes/no box being made (modal_win32.cpp)

    // The session's end (session_win32.cpp). The console's events come on a
    // thread of their own, which reads the handler and counts here.
    std::function<void(const std::string&)> sessionHandler;
    std::atomic<int> unhandledEvents{0};
    bool unattended = false;
    bool consoleWatched = false;

    // The settings store's main key, empty for the usual one (store_win32.cpp):
    // tests give each run a key of its own with storeUseFolder, which also
    // sets it back, so resetBackend leaves it.
    std::string storeKey;

    // What resetBackend leaves alone: made once for the process, or shared
    // by pictures and fonts a test may still hold.
    HWND callWindow = nullptr;  // the UI thread's hidden window, made once
    bool classesRegistered = false;
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    std::optional<GetDpiForWindowFn> getDpiForWindow;  // looked up once; null before Windows 10
    int shippedFonts = -1;  // the fonts beside the program added, or -1 before they were looked for
    int drawingDpi = 96;  // every surface's resolution (surface_win32.cpp)
    std::set<Surface*> surfaces;  // every surface there is, so that a new resolution reaches all
    HDC measuringDc = nullptr;  // screen-compatible, for measuring fonts
    std::map<std::wstring, bool> facesInstalled;
    // The shipped pictures as read (by number and size: 1, 2 or 3 times),
    // and as made for a dialog at a resolution; shared, never deleted.
    std::map<std::pair<int, int>, HBITMAP> pictures;
    std::map<std::pair<int, int>, HBITMAP> dialogPictures;
    std::map<std::string, DialogUnits> dialogFonts;  // by face and points

    // Per thread, as errno is: a failure on a worker is never read as the
    // UI thread's, nor the other way round (files_win32.cpp). Kept in
    // functions: MinGW-w64 defines an inline thread_local member twice.
    static FileError& fileError() {
        thread_local FileError e;
        return e;
    }
    // Names the temporary files of saves.
    static std::mt19937_64& nameDice() {
        thread_local std::mt19937_64 dice{std::random_device{}()};
        return dice;
    }
};

inline Win32State& state() {
    // Never destroyed: the pipe's threads and the console's may still reach
    // it while the process ends.
    static auto* s = new Win32State;
    return *s;
}
inline GuiState& gui() { return state().gui; }

// Makes the hidden window on the UI thread; the backend calls it at start.
// Safe to call again.
void ensureCallWindow();
HWND callWindow();
// Whether the program runs unattended (saving on its way out).
bool unattended();
// Runs the program's session-end handler (on the UI thread).
void runSessionEnd(const std::string& reason);

// Windows-1252 text <-> UTF-16, the way the system's own "A" calls would
// convert it on a Western machine, whatever this machine's code page is.
std::wstring cp1252ToWide(const std::string& bytes);
std::string wideToCp1252(const wchar_t* text, std::size_t count);  // '?' for characters without a byte

}  // namespace plat::win32
