// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon through Shell_NotifyIcon, on a hidden window of its own
// that receives the icon's clicks; the end of a Pomodoro is told by a
// balloon of the same icon.
#include "platform/win32/gui_win32.h"
// after windows.h
#include <shellapi.h>

#include <algorithm>
#include <cwchar>

#include "platform/testing.h"
#include "platform/tray.h"

namespace plat::win32 {

namespace {

constexpr UINT TrayCallback = WM_APP + 1;
constexpr UINT TrayId = 1;
constexpr const wchar_t* TrayClass = L"KlemmoraTrayOwner";
constexpr UINT_PTR KeepFrontTimer = 1;
constexpr int KeepFrontChecks = 10;  // a second's worth, every 100 ms

TrayState& tray() { return state().tray; }

HICON programIcon() {
    // Icons from LoadIcon are shared and must not be destroyed, so this one is never stored in
    // Tray::face.
    HICON icon = LoadIconW(instance(), MAKEINTRESOURCEW(1));
    return icon ? icon : LoadIconA(nullptr, IDI_APPLICATION);
}

// The owner and id together tell the shell which icon is meant; flags says which of the other
// fields it should read.
NOTIFYICONDATAW iconData(UINT flags) {
    NOTIFYICONDATAW d{};
    d.cbSize = sizeof d;
    d.hWnd = tray().owner;
    d.uID = TrayId;
    d.uFlags = flags;
    return d;
}

void copyText(wchar_t* to, std::size_t room, const std::string& cp1252) {
    std::wstring w = widen(cp1252);
    // The room includes the terminator: with room 128, a text of 200 units keeps 127 and the zero
    // lands in to[127].
    std::size_t n = std::min(w.size(), room - 1);
    std::wmemcpy(to, w.c_str(), n);
    to[n] = L'\0';
}

// A box waiting for its answer runs its own loop; a tray request then would
// start or end things underneath it.
void deliver(const Event& e) {
    if (gui().modalDepth > 0) return;
    dispatch(e);
}

void showMenu() {
    auto& t = tray();
    if (t.items.empty() || gui().modalDepth > 0) return;
    HMENU m = CreatePopupMenu();
    for (std::size_t i = 0; i < t.items.size(); ++i)
        AppendMenuW(m, MF_STRING | (t.items[i].enabled ? 0u : MF_GRAYED), UINT_PTR(i + 1),
                    widen(t.items[i].text).c_str());
    POINT p;
    GetCursorPos(&p);
    // The menu takes keys, and closes on a click elsewhere, only when its
    // owner is in front: the main window where it shows (a hidden window
    // may not get the keyboard on every desktop), else the icon's own.
    HWND owner = gui().main && IsWindowVisible(gui().main) ? gui().main : t.owner;
    SetForegroundWindow(owner);
    UINT chosen =
        UINT(TrackPopupMenuEx(m, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, p.x, p.y, owner, nullptr));
    // The documented way to let the menu's next showing work as well.
    PostMessageW(owner, WM_NULL, 0, 0);
    DestroyMenu(m);
    if (chosen >= 1 && chosen <= t.items.size()) deliver(t.items[chosen - 1].event);
}

// Gives the front back to the program's window when the tray's own window
// took it; the tray may take it a moment after the icon was added, so this
// looks again for a short while, and stops as soon as anything else (the
// user's choice) is in front.
void keepFront() {
    auto& t = tray();
    HWND now = GetForegroundWindow();
    if (!t.keepInFront || !IsWindow(t.keepInFront) || now == t.keepInFront) return;
    DWORD shell = 0;
    HWND shellTray = FindWindowA("Shell_TrayWnd", nullptr);
    if (shellTray) GetWindowThreadProcessId(shellTray, &shell);
    DWORD owner = 0;
    if (now) GetWindowThreadProcessId(now, &owner);
    if (now && owner != shell) {
        t.keepInFront = nullptr;  // the user went elsewhere
        return;
    }
    SetForegroundWindow(t.keepInFront);
    SetFocus(t.keepInFront);
}

LRESULT CALLBACK trayProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER && wp == KeepFrontTimer) {
        auto& t = tray();
        keepFront();
        if (!t.keepInFront || ++t.keepChecks >= KeepFrontChecks) {
            KillTimer(hwnd, KeepFrontTimer);
            t.keepInFront = nullptr;
            t.keepChecks = 0;
        }
        return 0;
    }
    if (msg == TrayCallback) {
        switch (LOWORD(lp)) {
            case WM_LBUTTONUP:
            case WM_LBUTTONDBLCLK: deliver(tray().onClick); break;
            case WM_RBUTTONUP:
            case WM_CONTEXTMENU: showMenu(); break;
            default: break;
        }
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND ownerWindow() {
    auto& t = tray();
    if (t.owner) return t.owner;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = trayProc;
    wc.hInstance = instance();
    wc.lpszClassName = TrayClass;
    RegisterClassExW(&wc);
    t.owner = CreateWindowExW(WS_EX_TOOLWINDOW, TrayClass, L"Klemmora", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              instance(), nullptr);
    return t.owner;
}

// An icon of the surface's top-left width x height, fully opaque.
HICON iconOf(const Surface* face, int width, int height) {
    // On a denser screen the face is drawn with more pixels, and the icon has them all.
    width = toDevice(width, surfaceDpi(face));
    height = toDevice(height, surfaceDpi(face));
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateCompatibleBitmap(screen, width, height);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, colour);
    BitBlt(dc, 0, 0, width, height, surfaceDc(face), 0, 0, SRCCOPY);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    std::vector<BYTE> zeros(std::size_t((width + 15) / 16 * 2) * std::size_t(height), 0);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, zeros.data());
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

}  // namespace

}  // namespace plat::win32

namespace plat {
using win32::tray;

bool systemTrayAvailable() { return FindWindowA("Shell_TrayWnd", nullptr) != nullptr; }

bool systemTrayWatched() { return false; }

bool createTrayIcon(const Event& onClick, const std::string& toolTip) {
    auto& t = tray();
    if (t.shown) return true;
    if (!win32::ownerWindow()) return false;
    t.onClick = onClick;
    t.tip = toolTip;
    NOTIFYICONDATAW d = win32::iconData(NIF_ICON | NIF_TIP | NIF_MESSAGE);
    d.uCallbackMessage = win32::TrayCallback;
    d.hIcon = win32::programIcon();
    win32::copyText(d.szTip, std::size(d.szTip), toolTip);
    // A tray that docks the icon in a window of its own may bring that
    // window forward; the program's window that was in front stays there,
    // with the keyboard, so the first typed keys reach the sheet.
    HWND front = GetForegroundWindow();
    DWORD frontProcess = 0;
    if (front) GetWindowThreadProcessId(front, &frontProcess);
    if (frontProcess != GetCurrentProcessId()) front = nullptr;
    t.shown = Shell_NotifyIconW(NIM_ADD, &d) != FALSE;
    if (front) {
        t.keepInFront = front;
        win32::keepFront();
        SetTimer(t.owner, win32::KeepFrontTimer, 100, nullptr);
    }
    return t.shown;
}

void destroyTrayIcon() {
    auto& t = tray();
    if (t.shown) {
        NOTIFYICONDATAW d = win32::iconData(0);
        Shell_NotifyIconW(NIM_DELETE, &d);
    }
    t.shown = false;
    t.items.clear();
    if (t.face) DestroyIcon(t.face);
    t.face = nullptr;
}

bool trayIconExists() { return tray().shown; }

void setTrayMenu(const std::vector<TrayItem>& items) {
    // Items given before the icon exists are dropped, and destroyTrayIcon clears them, so the menu
    // is set after each creation.
    if (tray().shown) tray().items = items;
}

void setTrayIcon(const Surface* face, int width, int height) {
    auto& t = tray();
    if (!t.shown) return;
    HICON next = face ? win32::iconOf(face, width, height) : nullptr;
    NOTIFYICONDATAW d = win32::iconData(NIF_ICON);
    d.hIcon = next ? next : win32::programIcon();
    Shell_NotifyIconW(NIM_MODIFY, &d);
    // The old face is freed only after the shell has been handed its replacement.
    if (t.face) DestroyIcon(t.face);
    t.face = next;
}

void setTrayToolTip(const std::string& cp1252) {
    auto& t = tray();
    t.tip = cp1252;
    if (!t.shown) return;
    NOTIFYICONDATAW d = win32::iconData(NIF_TIP);
    win32::copyText(d.szTip, std::size(d.szTip), cp1252);
    Shell_NotifyIconW(NIM_MODIFY, &d);
}

void notifyDesktop(const std::string& summaryCp1252, const std::string& bodyCp1252,
                   std::function<void(const std::string& error)> done) {
    auto& t = tray();
    std::string error;
    if (!t.shown) {
        error = "no tray icon to show the balloon";
    } else {
        NOTIFYICONDATAW d = win32::iconData(NIF_INFO);
        win32::copyText(d.szInfoTitle, std::size(d.szInfoTitle), summaryCp1252);
        win32::copyText(d.szInfo, std::size(d.szInfo), bodyCp1252);
        d.dwInfoFlags = NIIF_INFO;
        if (!Shell_NotifyIconW(NIM_MODIFY, &d)) error = "the tray did not take the balloon";
    }
    // Runs before notifyDesktop returns; an empty error means the shell accepted the balloon, not
    // that anyone saw it.
    if (done) done(error);
}

void withdrawDesktopNotification() {
    auto& t = tray();
    if (!t.shown) return;
    // A balloon with no text is taken down.
    NOTIFYICONDATAW d = win32::iconData(NIF_INFO);
    d.szInfo[0] = L'\0';
    d.szInfoTitle[0] = L'\0';
    Shell_NotifyIconW(NIM_MODIFY, &d);
}

}  // namespace plat
