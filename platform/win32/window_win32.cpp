// SPDX-License-Identifier: GPL-3.0-or-later
// The main window, the floating timer window and the update notice on
// Win32, with the window timers, the caret and the buttons' tooltips. Every
// message the program cares about becomes one plat::Event for its
// dispatcher, translated as the program's key handlers expect it.
#include "platform/win32/gui_win32.h"
// after windows.h
#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/dialogs.h"
#include "platform/store.h"
#include "platform/testing.h"
#include "platform/window.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace plat::win32 {

HINSTANCE instance() { return GetModuleHandleW(nullptr); }

namespace {

constexpr const wchar_t* MainClass = L"MainAppClass";
constexpr const wchar_t* TimerClass = L"KlemmoraTimerWindow";
constexpr const wchar_t* NoticeClass = L"KlemmoraNotice";
constexpr int TipWidth = 150;  // the timer window's tooltip breaks its lines here

// The keys the program's handlers know; others are not reported, as on
// the program's other desktops.
bool knownKey(WPARAM vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return true;
    if (vk >= VK_F1 && vk <= VK_F24) return true;
    switch (vk) {
        case VK_BACK: case VK_TAB: case VK_RETURN: case VK_CONTROL: case VK_ESCAPE: case VK_END:
        case VK_HOME: case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: case VK_DELETE:
        case VK_SHIFT: case VK_MENU: case VK_SPACE: return true;
        default: return false;
    }
}

// The modifiers held when the message was made (GetKeyState follows the
// message queue, not the keyboard's state now).
int keyMods() {
    int mods = ModNone;
    if (GetKeyState(VK_SHIFT) & 0x8000) mods |= ModShift;
    if (GetKeyState(VK_CONTROL) & 0x8000) mods |= ModCtrl;
    if (GetKeyState(VK_MENU) & 0x8000) mods |= ModAlt;
    return mods;
}

int D(int v) { return toDevice(v, drawingDpi()); }
int L(int v) { return toLogical(v, drawingDpi()); }
// A size of the window as the program's pixels: the one it was given where
// that is what it came to (below 1x several map to one), else the nearest.
int logicalSize(int v, bool across) {
    const int asked = across ? gui().askedSize.x : gui().askedSize.y;
    if (asked > 0 && D(asked) == v) return asked;
    const int guess = int(std::lround(v * double(PlainDpi) / drawingDpi()));
    for (int c : {guess, guess - 1, guess + 1})
        if (D(c) == v) return c;
    return guess;
}

// A window message without a number of its own: the scale changed at the
// window's making, told to the program once it runs its loop.
constexpr UINT ScaleChangedMessage = WM_APP + 23;

Event mouseEvent(EventKind kind, LPARAM lp) { return Event{kind, 0, 0, L(GET_X_LPARAM(lp)), L(GET_Y_LPARAM(lp))}; }

void applyDpi(int dpi);

// Alt without Ctrl makes a system key: it belongs to the window manager
// (Alt+F4, Alt+Space) and neither types nor reaches the program's keys.
bool systemKey(int mods) { return (mods & ModAlt) && !(mods & ModCtrl); }

// A typed character (a UTF-16 unit, or a whole code point from WM_UNICHAR)
// as the program's byte, or -1 when it types nothing: DEL (Ctrl+Backspace),
// and the first half of a surrogate pair, whose second half types. A
// character with no Windows-1252 byte types one '?', as a paste gives it.
int typedByte(WPARAM ch) {
    if (ch == 127 || (ch >= 0xD800 && ch <= 0xDBFF)) return -1;
    if (ch > 0xFFFF || (ch >= 0xDC00 && ch <= 0xDFFF)) return '?';
    std::string b = narrow(std::wstring(1, wchar_t(ch)));
    if (b.empty()) return -1;
    return static_cast<unsigned char>(b[0]);
}

void paintMain(HWND hwnd) {
    auto& g = gui();
    PAINTSTRUCT ps;
    g.paintDc = BeginPaint(hwnd, &ps);
    g.paintRect = ps.rcPaint;
    dispatch(Event{EventKind::Paint});
    g.paintDc = nullptr;
    EndPaint(hwnd, &ps);
}

bool keyMessage(UINT msg, WPARAM wp) {
    int mods = keyMods();
    switch (msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (systemKey(mods)) return false;
            if (knownKey(wp)) dispatch(Event{EventKind::KeyDown, int(wp), 0, 0, 0, mods});
            return true;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (knownKey(wp)) dispatch(Event{EventKind::KeyUp, int(wp), 0, 0, 0, mods});
            return !systemKey(mods);
        // An input method's characters and those of other programs' WM_UNICHAR
        // are typed as the keyboard's.
        case WM_CHAR:
        case WM_IME_CHAR:
        case WM_UNICHAR: {
            int byte = typedByte(wp);
            if (byte >= 0) dispatch(Event{EventKind::Char, byte, 0, 0, 0, mods});
            return true;
        }
        default: return false;
    }
}

LRESULT CALLBACK mainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto& g = gui();
    switch (msg) {
        case WM_PAINT: paintMain(hwnd); return 0;
        case WM_ERASEBKGND: return 1;  // the page covers every pixel
        case WM_UNICHAR:
            // Answers whether the window takes WM_UNICHAR at all.
            if (wp == UNICODE_NOCHAR) return TRUE;
            keyMessage(msg, wp);
            return 0;
        case WM_KEYDOWN: case WM_SYSKEYDOWN: case WM_KEYUP: case WM_SYSKEYUP: case WM_CHAR: case WM_IME_CHAR:
            if (keyMessage(msg, wp)) return 0;
            break;
        case WM_LBUTTONDOWN: dispatch(mouseEvent(EventKind::LButtonDown, lp)); return 0;
        case WM_LBUTTONUP: dispatch(mouseEvent(EventKind::LButtonUp, lp)); return 0;
        case WM_LBUTTONDBLCLK: dispatch(mouseEvent(EventKind::LButtonDblClk, lp)); return 0;
        case WM_RBUTTONDOWN: dispatch(mouseEvent(EventKind::RButtonDown, lp)); return 0;
        case WM_RBUTTONUP: dispatch(mouseEvent(EventKind::RButtonUp, lp)); return 0;
        case WM_SETFOCUS: dispatch(Event{EventKind::SetFocus}); return 0;
        case WM_KILLFOCUS: dispatch(Event{EventKind::KillFocus}); return 0;
        case WM_TIMER: dispatch(Event{EventKind::Timer, int(wp)}); return 0;
        case WM_CLOSE:
            if (!g.closing) dispatch(Event{EventKind::Close});
            return 0;
        case WM_SIZE: {
            int kind = wp == SIZE_MINIMIZED ? SizeMinimized : wp == SIZE_MAXIMIZED ? SizeMaximized : SizeRestored;
            dispatch(Event{EventKind::Size, kind, 0, logicalSize(LOWORD(lp), true), logicalSize(HIWORD(lp), false)});
            return 0;
        }
        case WM_DPICHANGED: {
            // The window went to a screen of another density: it takes the
            // place and size the system suggests, and everything is drawn
            // again at the new resolution.
            const auto* r = reinterpret_cast<const RECT*>(lp);
            applyDpi(LOWORD(wp));
            SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            dispatch(Event{EventKind::ScaleChanged});
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        case ScaleChangedMessage:
            dispatch(Event{EventKind::ScaleChanged});
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lp) == HTCLIENT) {
                SetCursor(LoadCursorA(nullptr, g.busy ? IDC_APPSTARTING : IDC_ARROW));
                return TRUE;
            }
            break;
        case WM_DESTROY:
            if (g.main == hwnd) g.main = nullptr;
            return 0;
        default:
            // Messages other programs send the running copy.
            if (msg >= WM_USER + 1 && msg <= WM_USER + 4) {
                dispatch(Event{EventKind::User, int(msg), int(wp)});
                return 0;
            }
            break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// ---- the floating timer window ----------------------------------------

// What the face shows now, to repaint only when that changed.
std::vector<std::uint32_t> faceNow(const Surface* face, int size) {
    std::vector<std::uint32_t> out;
    const std::uint32_t* bits = surfaceBits(face);
    if (!bits) return out;
    size = toDevice(size, surfaceDpi(face));
    int w = std::min(size, surfaceWidth(face)), h = std::min(size, surfaceHeight(face));
    for (int y = 0; y < h; ++y)
        out.insert(out.end(), bits + std::size_t(y) * std::size_t(surfaceWidth(face)),
                   bits + std::size_t(y) * std::size_t(surfaceWidth(face)) + std::size_t(w));
    return out;
}

// The text the tooltip asks for each time it shows: the program's, with its
// line breaks as the tooltip control breaks lines.
const wchar_t* timerTip() {
    auto& g = gui();
    std::string text = dispatch(Event{EventKind::TimerWindowTip});
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\r' || text[i] == '\n') shown += "\r\n";
        else if (text[i] == '\t') shown += ' ';
        else shown += text[i];
    }
    g.timerTipWide = widen(shown);
    g.timerTipText = shown;
    return g.timerTipWide.c_str();
}

LRESULT CALLBACK timerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto& g = gui();
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (g.timerFace)
                BitBlt(dc, 0, 0, surfaceWidth(g.timerFace), surfaceHeight(g.timerFace), surfaceDc(g.timerFace), 0, 0,
                       SRCCOPY);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: return 1;
        case WM_LBUTTONDOWN:
            // Dragged by its body, as by a caption.
            ReleaseCapture();
            SendMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
            return 0;
        case WM_KEYDOWN:
            if (knownKey(wp)) dispatch(Event{EventKind::TimerWindowKey, int(wp)});
            return 0;
        case WM_NOTIFY: {
            auto* hdr = reinterpret_cast<NMHDR*>(lp);
            if (hdr->code == TTN_GETDISPINFOW) {
                auto* info = reinterpret_cast<NMTTDISPINFOW*>(lp);
                info->lpszText = const_cast<wchar_t*>(timerTip());
                return 0;
            }
            break;
        }
        case WM_CLOSE: {
            RECT r;
            GetWindowRect(hwnd, &r);
            g.timerWindow = nullptr;
            g.timerTips = nullptr;
            DestroyWindow(hwnd);
            dispatch(Event{EventKind::TimerWindowClosed, 0, 0, int(r.left), int(r.top)});
            return 0;
        }
        default: break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// ---- the update notice -------------------------------------------------

LRESULT CALLBACK noticeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT all;
        GetClientRect(hwnd, &all);
        HBRUSH paper = CreateSolidBrush(RGB(0xff, 0xfb, 0xe6));
        FillRect(dc, &all, paper);
        DeleteObject(paper);
        const dlg::Dialog& spec = dlg::Notice;
        DialogUnits u = dialogUnits(spec);
        const dlg::Control& c = spec.controls[0];
        RECT r = toPixels(u, c.x, c.y, c.w, c.h);
        HGDIOBJ old = SelectObject(dc, u.font);
        SetBkMode(dc, TRANSPARENT);
        int len = GetWindowTextLengthW(hwnd);
        std::wstring text(std::size_t(len) + 1, L'\0');
        GetWindowTextW(hwnd, text.data(), len + 1);
        text.resize(std::size_t(len));
        // Centred as a block: each line in the middle, the lines together
        // in the middle of the control.
        RECT measure = r;
        DrawTextW(dc, text.c_str(), -1, &measure, DT_CENTER | DT_CALCRECT | DT_NOPREFIX);
        int top = r.top + std::max<int>(0, (r.bottom - r.top - (measure.bottom - measure.top)) / 2);
        RECT place{r.left, top, r.right, r.bottom};
        DrawTextW(dc, text.c_str(), -1, &place, DT_CENTER | DT_NOPREFIX);
        SelectObject(dc, old);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_ERASEBKGND) return 1;
    return DefWindowProcW(hwnd, msg, wp, lp);
}

bool registerClass(const wchar_t* name, WNDPROC proc, UINT style, HCURSOR cursor) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance();
    wc.hCursor = cursor;
    wc.hIcon = LoadIconW(instance(), MAKEINTRESOURCEW(1));
    wc.lpszClassName = name;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Opacity through SetLayeredWindowAttributes; a desktop without layered
// windows shows the window opaque.
void setOpacity(HWND hwnd, int alpha) {
    SetWindowLongW(hwnd, GWL_EXSTYLE, GetWindowLongW(hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    SetLayeredWindowAttributes(hwnd, 0, BYTE(std::clamp(alpha, 0, 255)), LWA_ALPHA);
}

HWND createTooltip(HWND owner) {
    return CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                           WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX | TTS_BALLOON, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, instance(), nullptr);
}

bool addTool(HWND tips, HWND owner, UINT id, RECT r, wchar_t* text) {
    TTTOOLINFOW ti{};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.uFlags = TTF_SUBCLASS;
    ti.hwnd = owner;
    ti.uId = id;
    ti.rect = r;
    ti.hinst = instance();
    ti.lpszText = text;
    return SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)) != 0;
}

// The outline cut at the resolution now, from the sizes the program gave.
void cutOutline() {
    auto& g = gui();
    const auto& o = g.outline;
    if (!g.main || o.width <= 0) return;
    const int dpi = drawingDpi();
    auto at = [dpi](int v) { return toDevice(v, dpi); };
    HRGN outline = roundRectRegion(RECT{0, 0, at(o.width), at(o.height)}, at(o.corner));
    for (int top : o.holeTops) {
        HRGN hole = roundRectRegion(RECT{at(o.holeLeft), at(top), at(o.holeLeft + o.holeSize), at(top + o.holeSize)},
                                    at(o.holeSize));
        CombineRgn(outline, outline, hole, RGN_DIFF);
        DeleteObject(hole);
    }
    if (!g.shape) g.shape = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(g.shape, outline, nullptr, RGN_COPY);
    SetWindowRgn(g.main, outline, TRUE);  // the system owns the region from here
}

void placeTimerWindow() {
    auto& g = gui();
    if (!g.timerWindow || g.timerSize <= 0) return;
    const int side = D(g.timerSize);
    SetWindowPos(g.timerWindow, nullptr, 0, 0, side, side, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowRgn(g.timerWindow, roundRectRegion(RECT{0, 0, side, side}, D(g.timerCorner)), TRUE);
}

void retip() {
    auto& g = gui();
    if (!g.tips) return;
    for (const TipArea& t : g.tipAreas) {
        TTTOOLINFOW ti{};
        ti.cbSize = TTTOOLINFOW_V2_SIZE;
        ti.hwnd = g.main;
        ti.uId = UINT(t.id);
        ti.rect = RECT{D(t.rect.left), D(t.rect.top), D(t.rect.right), D(t.rect.bottom)};
        SendMessageW(g.tips, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
    }
}

// Everything the layer sized itself is sized again at the new resolution;
// the program draws its pictures again on ScaleChanged.
void applyDpi(int dpi) {
    auto& g = gui();
    if (dpi <= 0 || dpi == drawingDpi()) return;
    setDrawingDpi(dpi);
    cutOutline();
    retip();
    placeTimerWindow();
    if (g.caretMade) {
        const bool shown = g.caretHides == 0;
        const POINT at = g.caretAt;
        plat::destroyCaret();
        plat::createCaret(g.caretSize.x, g.caretSize.y);
        plat::setCaretPos(at.x, at.y);
        if (shown) plat::showCaret();
    }
}

// The zoom the settings ask for, per cent: none or nonsense is 100.
double askedZoom() {
    std::uint32_t percent = 0;
    if (storeReadNumber("settings/zoom", percent) != StoreStatus::Ok || percent < 25 || percent > 400) return 1.0;
    return percent / 100.0;
}

// The resolution the sheet is drawn at on a screen of `dpi`: the zoom the
// settings ask for, as far as the work area of the screen at `at` shows the
// whole sheet of width x height, so that a small screen gets all of it.
int fittedDpi(int dpi, POINT at, int width, int height) {
    double zoom = askedZoom();
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    HMONITOR m = MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST);
    if (m && GetMonitorInfoW(m, &mi) && width > 0 && height > 0) {
        const double w = mi.rcWork.right - mi.rcWork.left, h = mi.rcWork.bottom - mi.rcWork.top;
        const double fit = std::min(w / (width * dpi / double(PlainDpi)), h / (height * dpi / double(PlainDpi)));
        zoom = std::min(zoom, std::floor(fit * 1000) / 1000);
    }
    zoom = std::max(zoom, 0.25);
    return zoom == 1.0 ? dpi : std::max(1, int(std::floor(dpi * zoom)));
}

// Adds a screen's work area to the region `into`.
BOOL CALLBACK addWorkArea(HMONITOR m, HDC, LPRECT, LPARAM into) {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (GetMonitorInfoW(m, &mi)) {
        HRGN work = CreateRectRgnIndirect(&mi.rcWork);
        CombineRgn(reinterpret_cast<HRGN>(into), reinterpret_cast<HRGN>(into), work, RGN_OR);
        DeleteObject(work);
    }
    return TRUE;
}

// Where a window asked for at `r` (device pixels) goes: there when the
// screens' work areas hold all of it, across two of them maybe; else onto
// the work area of the nearest screen, whole where it fits and with its
// top-left corner showing where it is larger. So a position stored on a
// screen that has since gone, or was larger, never opens out of reach.
RECT keptOnScreen(RECT r) {
    HRGN free = CreateRectRgn(0, 0, 0, 0);
    EnumDisplayMonitors(nullptr, nullptr, addWorkArea, reinterpret_cast<LPARAM>(free));
    HRGN outside = CreateRectRgnIndirect(&r);
    const int rest = CombineRgn(outside, outside, free, RGN_DIFF);
    DeleteObject(outside);
    DeleteObject(free);
    if (rest != SIMPLEREGION && rest != COMPLEXREGION) return r;
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    HMONITOR m = MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST);
    if (!m || !GetMonitorInfoW(m, &mi)) return r;
    const auto place = [](LONG at, LONG length, LONG from, LONG to) {
        return length >= to - from ? from : std::clamp(at, from, to - length);
    };
    const LONG width = r.right - r.left, height = r.bottom - r.top;
    const LONG left = place(r.left, width, mi.rcWork.left, mi.rcWork.right);
    const LONG top = place(r.top, height, mi.rcWork.top, mi.rcWork.bottom);
    return RECT{left, top, left + width, top + height};
}

// The main window's rectangle in device pixels at the drawing resolution,
// kept on the screens.
RECT mainRectAt(int x, int y, int width, int height) {
    return keptOnScreen(RECT{x, y, x + D(width), y + D(height)});
}

}  // namespace

void becomeDpiAware() {
    // Windows 10 1703 and later: per monitor, the second version (the
    // non-client area and dialogs scale themselves); else the system's
    // resolution for the whole run (Vista and later).
    HMODULE user = GetModuleHandleW(L"user32.dll");
    if (!user) return;
    using SetContextFn = BOOL(WINAPI*)(HANDLE);
    auto setContext =
        reinterpret_cast<SetContextFn>(reinterpret_cast<void*>(GetProcAddress(user, "SetProcessDpiAwarenessContext")));
    const auto perMonitorV2 = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4));
    if (setContext && setContext(perMonitorV2)) return;
    // Already set by the manifest counts as done too.
    if (setContext && GetLastError() == ERROR_ACCESS_DENIED) return;
    using SetAwareFn = BOOL(WINAPI*)();
    auto setAware = reinterpret_cast<SetAwareFn>(reinterpret_cast<void*>(GetProcAddress(user, "SetProcessDPIAware")));
    if (setAware) setAware();
}

int systemDpi() {
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : PlainDpi;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : PlainDpi;
}

int windowDpi(HWND w) {
    auto& looked = state().getDpiForWindow;
    if (!looked)
        looked = reinterpret_cast<Win32State::GetDpiForWindowFn>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    const auto get = *looked;
    UINT dpi = get && w ? get(w) : 0;
    return dpi > 0 ? int(dpi) : systemDpi();
}

// A rounded rectangle cut row by row: the right and bottom edges are
// outside it, and a row's span ends where the corner ellipse passes the
// row's middle, rounded to the nearest pixel edge. The desktops round their
// own rounded regions differently by a pixel; this way the sheet's outline
// and holes are the same on every one.
HRGN roundRectRegion(RECT r, int ellipse) {
    const int width = r.right - r.left, height = r.bottom - r.top;
    const double rx = ellipse / 2.0, ry = ellipse / 2.0;
    std::vector<RECT> rows;
    for (int row = 0; row < height; ++row) {
        double mid = row + 0.5, dy = 0;
        if (mid < ry) dy = ry - mid;
        else if (mid > height - ry) dy = mid - (height - ry);
        int inset = 0;
        if (dy > 0 && ry > 0) {
            double t = 1 - (dy * dy) / (ry * ry);
            inset = t <= 0 ? int(rx) : int(std::lround(rx - rx * std::sqrt(t)));
        }
        if (width - 2 * inset > 0)
            rows.push_back(RECT{r.left + inset, r.top + row, r.right - inset, r.top + row + 1});
    }
    std::vector<char> data(sizeof(RGNDATAHEADER) + rows.size() * sizeof(RECT));
    auto* rd = reinterpret_cast<RGNDATA*>(data.data());
    rd->rdh.dwSize = sizeof(RGNDATAHEADER);
    rd->rdh.iType = RDH_RECTANGLES;
    rd->rdh.nCount = DWORD(rows.size());
    rd->rdh.nRgnSize = DWORD(rows.size() * sizeof(RECT));
    rd->rdh.rcBound = r;
    if (!rows.empty()) std::memcpy(rd->Buffer, rows.data(), rows.size() * sizeof(RECT));
    return ExtCreateRegion(nullptr, DWORD(data.size()), rd);
}

bool registerClasses() {
    bool& done = state().classesRegistered;
    if (done) return true;
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    done = registerClass(MainClass, mainProc, CS_DBLCLKS, arrow) && registerClass(TimerClass, timerProc, 0, arrow) &&
           registerClass(NoticeClass, noticeProc, 0, arrow);
    return done;
}

DialogUnits dialogUnits(const dlg::Dialog& d) {
    auto& made = state().dialogFonts;
    std::string key = std::string(d.font) + "/" + std::to_string(d.points);
    auto it = made.find(key);
    if (it != made.end()) return it->second;
    HDC screen = GetDC(nullptr);
    DialogUnits u;
    u.font = CreateFontW(-MulDiv(d.points, GetDeviceCaps(screen, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE,
                         FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_DONTCARE, widen(d.font).c_str());
    HGDIOBJ old = SelectObject(screen, u.font);
    // The desktop's rule: the mean advance of the 52 letters, rounded.
    SIZE letters{};
    GetTextExtentPoint32W(screen, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
    TEXTMETRICW tm{};
    GetTextMetricsW(screen, &tm);
    u.avgCharWidth = (letters.cx / 26 + 1) / 2;
    u.charHeight = tm.tmHeight;
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    made[key] = u;
    return u;
}

RECT toPixels(const DialogUnits& u, int x, int y, int w, int h) {
    return {dlg::unitsToPixelsX(x, u.avgCharWidth), dlg::unitsToPixelsY(y, u.charHeight),
            dlg::unitsToPixelsX(x + w, u.avgCharWidth), dlg::unitsToPixelsY(y + h, u.charHeight)};
}

// The place of a dialog of the table over the main window's client area,
// kept on the work area.
POINT placeOverMain(const dlg::Dialog& d, const DialogUnits& u, SIZE size) {
    POINT origin{0, 0};
    if (gui().main) ClientToScreen(gui().main, &origin);
    RECT offset = toPixels(u, d.x, d.y, 0, 0);
    POINT p{origin.x + offset.left, origin.y + offset.top};
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    p.x = std::max<LONG>(work.left, std::min<LONG>(p.x, work.right - size.cx));
    p.y = std::max<LONG>(work.top, std::min<LONG>(p.y, work.bottom - size.cy));
    return p;
}

}  // namespace plat::win32

namespace plat {
using win32::gui;

bool createMainWindow(const std::string& t, int x, int y, int width, int height) {
    auto& g = gui();
    if (!win32::registerClasses()) return false;
    g.title = t;
    if (!g.main) {
        // The sheet is its own frame: its outline leaves no room for a title
        // bar, and the top strip moves it. The task bar keeps the title,
        // minimises and closes it through the system menu.
        g.closing = false;
        win32::gui().askedSize = {width, height};
        const int was = win32::drawingDpi();
        win32::applyDpi(win32::fittedDpi(win32::systemDpi(), POINT{x, y}, width, height));
        RECT at = win32::mainRectAt(x, y, width, height);
        g.main = CreateWindowExW(WS_EX_APPWINDOW, win32::MainClass, win32::widen(t).c_str(),
                                 WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, at.left, at.top,
                                 win32::D(width), win32::D(height), nullptr, nullptr, win32::instance(), nullptr);
        // A window opened on a screen of another density than the system's
        // is drawn at that one.
        const int dpi = g.main ? win32::fittedDpi(win32::windowDpi(g.main), POINT{at.left, at.top}, width, height)
                               : win32::drawingDpi();
        if (dpi != win32::drawingDpi()) {
            win32::applyDpi(dpi);
            at = win32::mainRectAt(at.left, at.top, width, height);
            MoveWindow(g.main, at.left, at.top, win32::D(width), win32::D(height), FALSE);
        }
        if (g.main && win32::drawingDpi() != was) PostMessageW(g.main, win32::ScaleChangedMessage, 0, 0);
    } else {
        SetWindowTextW(g.main, win32::widen(t).c_str());
        win32::gui().askedSize = {width, height};
        const RECT at = win32::mainRectAt(x, y, width, height);
        MoveWindow(g.main, at.left, at.top, win32::D(width), win32::D(height), FALSE);
    }
    return g.main != nullptr;
}

void destroyMainWindow() {
    auto& g = gui();
    if (!g.main) return;
    g.closing = true;
    for (auto& [id, ms] : g.timers) KillTimer(g.main, UINT_PTR(id));
    g.timers.clear();
    if (g.tips) DestroyWindow(g.tips);
    g.tips = nullptr;
    g.tipAreas.clear();
    HWND w = g.main;
    g.main = nullptr;
    DestroyWindow(w);
    if (g.shape) DeleteObject(g.shape);
    g.shape = nullptr;
    g.caretMade = false;
}

bool mainWindowExists() { return gui().main != nullptr; }

void showMainWindow() {
    HWND w = gui().main;
    if (!w) return;
    ShowWindow(w, SW_SHOW);
    UpdateWindow(w);
    SetForegroundWindow(w);
    SetFocus(w);
}

void setWindowShape(int width, int height, int corner, const int* holeTops, int holeCount, int holeLeft,
                    int holeSize) {
    auto& g = gui();
    if (!g.main) return;
    g.outline = {width, height, corner, holeLeft, holeSize, std::vector<int>(holeTops, holeTops + holeCount)};
    win32::cutOutline();
}

bool windowShapeContains(int x, int y) {
    auto& g = gui();
    const int dpi = win32::drawingDpi();
    return g.main && (!g.shape || PtInRegion(g.shape, win32::middleOf(x, dpi), win32::middleOf(y, dpi)));
}

void setTitle(const std::string& t) {
    auto& g = gui();
    g.title = t;
    if (g.main) SetWindowTextW(g.main, win32::widen(t).c_str());
}

std::string title() { return gui().title; }

// The window timer's ticks are cheap on Windows; the program keeps its own.
bool carrySeconds(const SecondsShow&) { return false; }

std::uint64_t invalidatedPixels() { return win32::gui().invalidatedPixels; }

void invalidate(const Rect& r) {
    if (r.right > r.left && r.bottom > r.top)
        win32::gui().invalidatedPixels += std::uint64_t(r.right - r.left) * std::uint64_t(r.bottom - r.top);
    RECT rc{win32::D(r.left), win32::D(r.top), win32::D(r.right), win32::D(r.bottom)};
    if (HWND w = gui().main) InvalidateRect(w, &rc, FALSE);
}

void paintFrom(const Surface* s, int width, int height) {
    auto& g = gui();
    if (!g.paintDc || !s) return;
    RECT r;
    RECT all{0, 0, win32::D(width), win32::D(height)};
    if (!IntersectRect(&r, &g.paintRect, &all)) return;
    BitBlt(g.paintDc, r.left, r.top, r.right - r.left, r.bottom - r.top, win32::surfaceDc(s), r.left, r.top,
           SRCCOPY);
}

void minimizeWindow() {
    if (HWND w = gui().main) ShowWindow(w, SW_MINIMIZE);
}

void restoreWindow() {
    HWND w = gui().main;
    if (w && (IsIconic(w) || IsZoomed(w))) ShowWindow(w, SW_RESTORE);
}

bool isMinimized() {
    HWND w = gui().main;
    return w && IsIconic(w);
}

Rect windowRect() {
    HWND w = gui().main;
    if (!w) return {};
    RECT r;
    GetWindowRect(w, &r);
    return {int(r.left), int(r.top), int(r.right), int(r.bottom)};
}

void moveWindow(int x, int y, int width, int height) {
    if (HWND w = gui().main) {
        win32::gui().askedSize = {width, height};
        MoveWindow(w, x, y, win32::D(width), win32::D(height), TRUE);
    }
}

Point clientSize() {
    HWND w = gui().main;
    if (!w) return {};
    RECT r;
    GetClientRect(w, &r);
    return {win32::logicalSize(int(r.right), true), win32::logicalSize(int(r.bottom), false)};
}

void resizeClient(int width, int height) {
    HWND w = gui().main;
    if (!w) return;
    win32::gui().askedSize = {width, height};
    RECT r{0, 0, win32::D(width), win32::D(height)};
    AdjustWindowRectEx(&r, DWORD(GetWindowLongW(w, GWL_STYLE)), FALSE, DWORD(GetWindowLongW(w, GWL_EXSTYLE)));
    SetWindowPos(w, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void startWindowDrag() {
    HWND w = gui().main;
    if (!w) return;
    // The system moves the window as by its caption until the button is let go.
    ReleaseCapture();
    SendMessageW(w, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

void flashWindow() {
    HWND w = gui().main;
    if (!w) return;
    FLASHWINFO fi{sizeof fi, w, FLASHW_ALL | FLASHW_TIMERNOFG, 3, 0};
    FlashWindowEx(&fi);
}

void setForegroundWindow() {
    HWND w = gui().main;
    if (!w) return;
    // A box or dialog the window waits for comes forward in its place: the
    // window itself takes no input meanwhile, and activating it would leave
    // the keyboard nowhere.
    HWND front = GetLastActivePopup(w);
    if (!front || !IsWindowVisible(front) || !IsWindowEnabled(front)) front = w;
    SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (front != w) SetWindowPos(front, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(front);
}

void setCursor(Cursor c) {
    auto& g = gui();
    g.busy = c == Cursor::AppStarting;
    POINT p;
    if (g.main && GetCursorPos(&p) && WindowFromPoint(p) == g.main)
        SetCursor(LoadCursorA(nullptr, g.busy ? IDC_APPSTARTING : IDC_ARROW));
}

Cursor cursor() { return gui().busy ? Cursor::AppStarting : Cursor::Arrow; }

Point clientToScreen(Point p) {
    HWND w = gui().main;
    if (!w) return p;
    POINT q{win32::D(p.x), win32::D(p.y)};
    ClientToScreen(w, &q);
    return {int(q.x), int(q.y)};
}

Point screenSize() {
    int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (w <= 0 || h <= 0) return {1024, 768};
    return {w, h};
}

// ---- the caret ---------------------------------------------------------

namespace {

// The caret's picture as a device-dependent bitmap: CreateCaret takes one
// of those, and a desktop may draw no caret at all from a DIB section. The
// picture is copied once into a bitmap compatible with the screen and kept
// for the whole run (DestroyCaret leaves the bitmap to its maker).
HBITMAP caretPicture(int width, int height) {
    const int dpi = win32::drawingDpi();
    HBITMAP dib = dpi == win32::PlainDpi ? win32::loadPictureBitmap(101) : win32::pictureAtDpi(101, dpi);
    BITMAP info{};
    width = win32::D(width);
    height = win32::D(height);
    if (!dib || !GetObject(dib, sizeof info, &info) || info.bmWidth != width || info.bmHeight != height) {
        if (dib && dpi != win32::PlainDpi) DeleteObject(dib);
        return nullptr;
    }
    HDC screen = GetDC(nullptr);
    HBITMAP ddb = CreateCompatibleBitmap(screen, width, height);
    HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
    if (ddb && from && to) {
        HGDIOBJ oldFrom = SelectObject(from, dib), oldTo = SelectObject(to, ddb);
        BitBlt(to, 0, 0, width, height, from, 0, 0, SRCCOPY);
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
    }
    if (from) DeleteDC(from);
    if (to) DeleteDC(to);
    ReleaseDC(nullptr, screen);
    if (dpi != win32::PlainDpi) DeleteObject(dib);
    return ddb;
}

}  // namespace

void createCaret(int width, int height) {
    auto& g = gui();
    if (!g.main) return;
    g.caretSize = {width, height};
    const int w = win32::D(width), h = win32::D(height);
    BITMAP info{};
    // Made again when the resolution changed its size.
    if (g.caretBitmap && GetObject(g.caretBitmap, sizeof info, &info) && (info.bmWidth != w || info.bmHeight != h)) {
        DeleteObject(g.caretBitmap);
        g.caretBitmap = nullptr;
    }
    if (!g.caretBitmap) g.caretBitmap = caretPicture(width, height);
    bool picture = g.caretBitmap && GetObject(g.caretBitmap, sizeof info, &info) && info.bmWidth == w &&
                   info.bmHeight == h;
    // The picture is the caret's look; without it a grey bar stands in.
    CreateCaret(g.main, picture ? g.caretBitmap : reinterpret_cast<HBITMAP>(1), w, h);
    g.caretMade = true;
    g.caretHides = 1;  // a new caret is hidden until shown
    g.caretAt = {0, 0};
}

void destroyCaret() {
    auto& g = gui();
    if (g.caretMade) DestroyCaret();
    g.caretMade = false;
    g.caretHides = 1;
}

void showCaret() {
    auto& g = gui();
    if (!g.caretMade || g.caretHides == 0) return;
    g.caretHides = 0;
    ShowCaret(g.main);
}

void hideCaret() {
    auto& g = gui();
    if (!g.caretMade || g.caretHides != 0) return;
    g.caretHides = 1;
    HideCaret(g.main);
}

void setCaretPos(int x, int y) {
    auto& g = gui();
    if (!g.caretMade) return;
    g.caretAt = {x, y};
    SetCaretPos(win32::D(x), win32::D(y));
}

bool caretVisible() {
    auto& g = gui();
    return g.caretMade && g.caretHides == 0;
}

Point caretPos() {
    auto& g = gui();
    return g.caretMade ? Point{int(g.caretAt.x), int(g.caretAt.y)} : Point{-1, -1};
}

// ---- timers ------------------------------------------------------------

bool setTimer(int id, int ms) {
    auto& g = gui();
    if (!g.main || !SetTimer(g.main, UINT_PTR(id), UINT(std::max(ms, USER_TIMER_MINIMUM)), nullptr)) return false;
    g.timers[id] = ms;
    g.lastIntervals[id] = ms;
    return true;
}

void killTimer(int id) {
    auto& g = gui();
    if (g.main) KillTimer(g.main, UINT_PTR(id));
    g.timers.erase(id);
}

bool timerActive(int id) { return gui().timers.count(id) != 0; }

int timerInterval(int id) {
    auto& g = gui();
    auto it = g.lastIntervals.find(id);
    return it == g.lastIntervals.end() ? 0 : it->second;
}

// ---- tooltips of the window buttons -------------------------------------

bool addTooltip(int id, const Rect& r, const std::string& text) {
    auto& g = gui();
    if (!g.main) return false;
    if (!g.tips) g.tips = win32::createTooltip(g.main);
    if (!g.tips) return false;
    g.tipAreas.push_back({id, RECT{r.left, r.top, r.right, r.bottom}, text});
    // The control keeps a pointer to the text: it lives in a string that
    // is never freed while the window is there.
    auto& kept = g.tipTexts;
    kept.push_back(new std::wstring(win32::widen(text)));
    return win32::addTool(g.tips, g.main, UINT(id),
                          RECT{win32::D(r.left), win32::D(r.top), win32::D(r.right), win32::D(r.bottom)},
                          kept.back()->data());
}

// ---- the floating timer window ------------------------------------------

bool openTimerWindow(const TimerWindowSpec& spec) {
    auto& g = gui();
    if (!win32::registerClasses()) return false;
    if (g.timerWindow) closeTimerWindow(nullptr);
    g.timerFace = spec.face;
    g.timerTitle = spec.title;
    g.timerLastPainted.clear();
    const int side = win32::D(spec.size);
    const RECT at = win32::keptOnScreen(RECT{spec.x, spec.y, spec.x + side, spec.y + side});
    HWND w = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, win32::TimerClass, win32::widen(spec.title).c_str(),
                             WS_POPUP, at.left, at.top, side, side, nullptr, nullptr, win32::instance(), nullptr);
    if (!w) return false;
    g.timerWindow = w;
    g.timerSize = spec.size;
    g.timerCorner = spec.cornerEllipse;
    win32::setOpacity(w, spec.opacity);
    SetWindowRgn(w, win32::roundRectRegion(RECT{0, 0, side, side}, win32::D(spec.cornerEllipse)), TRUE);
    g.timerTips = win32::createTooltip(w);
    if (g.timerTips) {
        SendMessageW(g.timerTips, TTM_SETMAXTIPWIDTH, 0, win32::TipWidth);
        win32::addTool(g.timerTips, w, 0, RECT{0, 0, win32::D(50), win32::D(100)}, LPSTR_TEXTCALLBACKW);
    }
    ShowWindow(w, SW_SHOWNOACTIVATE);
    return true;
}

bool closeTimerWindow(Point* pos) {
    auto& g = gui();
    HWND w = g.timerWindow;
    if (!w) return false;
    RECT r;
    GetWindowRect(w, &r);
    if (pos) *pos = {int(r.left), int(r.top)};
    g.timerWindow = nullptr;
    g.timerTips = nullptr;  // owned by the window, destroyed with it
    DestroyWindow(w);
    return true;
}

bool timerWindowOpen() { return gui().timerWindow != nullptr; }

void invalidateTimerWindow() {
    // The face changes once a minute while it is asked to repaint every
    // second; a translucent window costs a repaint of what lies beneath, so
    // only a changed face is painted again.
    auto& g = gui();
    if (!g.timerWindow || !g.timerFace) return;
    std::vector<std::uint32_t> now = win32::faceNow(g.timerFace, 56);
    if (now == g.timerLastPainted) return;
    g.timerLastPainted = std::move(now);
    InvalidateRect(g.timerWindow, nullptr, FALSE);
}

std::string timerWindowTitle() {
    auto& g = gui();
    return g.timerWindow ? g.timerTitle : std::string();
}

// ---- the update notice ---------------------------------------------------

bool openNoticeWindow(const std::string& text, int opacity) {
    auto& g = gui();
    if (!win32::registerClasses()) return false;
    closeNoticeWindow();
    const dlg::Dialog& spec = dlg::Notice;
    win32::DialogUnits u = win32::dialogUnits(spec);
    RECT size = win32::toPixels(u, 0, 0, spec.w, spec.h);
    SIZE outer{size.right + 2, size.bottom + 2};  // and its thin border
    POINT at = win32::placeOverMain(spec, u, outer);
    std::string shown;
    for (char c : text) shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
    HWND w = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, win32::NoticeClass,
                             win32::widen(shown).c_str(), WS_POPUP | WS_BORDER, at.x, at.y, outer.cx, outer.cy,
                             g.main, nullptr, win32::instance(), nullptr);
    if (!w) return false;
    win32::setOpacity(w, opacity);
    ShowWindow(w, SW_SHOWNOACTIVATE);
    g.notice = w;
    return true;
}

void closeNoticeWindow() {
    auto& g = gui();
    if (g.notice) DestroyWindow(g.notice);
    g.notice = nullptr;
}

bool noticeWindowOpen() { return gui().notice != nullptr; }

}  // namespace plat
