// SPDX-License-Identifier: GPL-3.0-or-later
// The window half of the Win32 backend: the few helpers its files share
// (their state is in the record, win32_state.h). Nothing outside
// platform/win32/ includes this.
#pragma once
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/modal.h"
#include "platform/surface.h"
#include "platform/types.h"
#include "platform/win32/win32_state.h"

namespace plat::win32 {

// Hands an event to the program's dispatcher (defined with the message loop).
std::string dispatch(const Event& e);

// Windows-1252 bytes <-> UTF-16, the way the ANSI code page of a Western
// Windows maps them (independent of the machine's code page).
std::wstring widen(const std::string& cp1252);
std::string narrow(const std::wstring& text);

// The shipped picture with a resource number, or nullptr. The bitmap is
// shared and stays until the process ends: never delete or select it.
HBITMAP loadPictureBitmap(int id);
// The copy of a picture drawn at `times` its size (2 or 3), or nullptr.
HBITMAP loadPictureCopy(int id, int times);
// The picture for a resolution: the copy drawn for the nearest scale at or
// above it (or the largest there is) scaled down smoothly, as a new DIB
// section of width x height pixels the caller deletes; nullptr without it.
HBITMAP pictureAtDpi(int id, int dpi, int* logicalWidth = nullptr, int* logicalHeight = nullptr);
// Adds the fonts shipped in the fonts folder beside the program for this
// process only; the number added. Done once, before the first font is made.
int loadShippedFonts();
// A rounded rectangle region cut the same way on every desktop.
HRGN roundRectRegion(RECT r, int ellipse);

// The resolution the program's pictures are drawn at, in dots per inch: 96
// draws each of the program's pixels as one pixel of the screen. The
// program speaks its own pixels; only this layer converts.
constexpr int PlainDpi = 96;
int drawingDpi();
// Draws every surface at a new resolution from here on; the surfaces lose
// their pixels, which the program draws again (ScaleChanged).
void setDrawingDpi(int dpi);
// The program's pixels as the screen's at a resolution, and back (the
// screen pixel under a point belongs to the program pixel it falls in).
inline int toDevice(int v, int dpi) { return dpi == PlainDpi ? v : int(std::floor(v * dpi / double(PlainDpi) + 0.5)); }
inline int toLogical(int v, int dpi) { return dpi == PlainDpi ? v : int(std::floor(v * double(PlainDpi) / dpi)); }
// The device pixel at the middle of a program pixel.
inline int middleOf(int v, int dpi) {
    return dpi == PlainDpi ? v : int(std::floor((v + 0.5) * dpi / double(PlainDpi)));
}
// Asks the system to leave the scaling to the program (per monitor), for a
// start where the manifest is not read; the system's resolution, or a
// window's, as the desktop reports it.
void becomeDpiAware();
int systemDpi();
int windowDpi(HWND w);

// The DIB section and device context behind a surface.
HDC surfaceDc(const Surface* s);
const std::uint32_t* surfaceBits(const Surface* s);
// Its size in device pixels and the resolution it is drawn at.
int surfaceWidth(const Surface* s);
int surfaceHeight(const Surface* s);
int surfaceDpi(const Surface* s);

// Registers the program's window classes once; false when that failed.
bool registerClasses();
HINSTANCE instance();

DialogUnits dialogUnits(const dlg::Dialog& d);
RECT toPixels(const DialogUnits& u, int x, int y, int w, int h);
// Where a dialog of the table stands: over the main window's client area,
// kept on the work area.
POINT placeOverMain(const dlg::Dialog& d, const DialogUnits& u, SIZE size);

// The message box of the real user (no script), owned by owner.
int showMessageBox(const MessageBoxSpec& spec, HWND owner);

}  // namespace plat::win32
