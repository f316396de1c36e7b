// The window half of the Win32 backend: its one state record and the few
// helpers its files share. Nothing outside platform/win32/ includes this.
#pragma once
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/modal.h"
#include "platform/surface.h"
#include "platform/types.h"

namespace plat::win32 {

// A rectangle of the main window with its tooltip text.
struct TipArea {
    int id = 0;
    RECT rect{};
    std::string text;
};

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
    std::string title;
    std::vector<TipArea> tipAreas;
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
};

GuiState& gui();

// Hands an event to the program's dispatcher (defined with the message loop).
std::string dispatch(const Event& e);

// Windows-1252 bytes <-> UTF-16, the way the ANSI code page of a Western
// Windows maps them (independent of the machine's code page).
std::wstring widen(const std::string& cp1252);
std::string narrow(const std::wstring& text);
wchar_t cp1252Char(unsigned char c);

// The shipped picture with a resource number, or nullptr. The bitmap is
// shared and stays until the process ends: never delete or select it.
HBITMAP loadPictureBitmap(int id);
// Adds the fonts shipped in the fonts folder beside the program for this
// process only; the number added. Done once, before the first font is made.
int loadShippedFonts();
// A rounded rectangle region cut the same way on every desktop.
HRGN roundRectRegion(RECT r, int ellipse);

// The DIB section and device context behind a surface.
HDC surfaceDc(const Surface* s);
const std::uint32_t* surfaceBits(const Surface* s);
int surfaceWidth(const Surface* s);
int surfaceHeight(const Surface* s);

// Registers the program's window classes once; false when that failed.
bool registerClasses();
HINSTANCE instance();

// The dialog font of a table and its units in pixels, as the desktop
// computes them for a dialog template with that font.
struct DialogUnits {
    HFONT font = nullptr;
    int avgCharWidth = 6;
    int charHeight = 13;
};
DialogUnits dialogUnits(const dlg::Dialog& d);
RECT toPixels(const DialogUnits& u, int x, int y, int w, int h);
// Where a dialog of the table stands: over the main window's client area,
// kept on the work area.
POINT placeOverMain(const dlg::Dialog& d, const DialogUnits& u, SIZE size);

// The message box of the real user (no script), owned by owner.
int showMessageBox(const MessageBoxSpec& spec, HWND owner);

}  // namespace plat::win32
