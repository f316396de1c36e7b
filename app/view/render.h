// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing primitives: page pictures, skins, pens and fonts, and the
// operations every page draws with. Every page has a bright picture shown
// with the focus and a dim one shown without it; both receive every drawing,
// and erasing copies from clean skins. What the pages show is composed in
// sheet_page.h and stats_page.h.
#pragma once
#include <string>

#include "app/state/app.h"
#include "platform/surface.h"

struct SheetLines;

void createWindowOutline();
void createPageSurfaces(App& a);
void loadSkinsAndFonts(App& a);
void loadOtherPictures(App& a);
// Loads a page's pictures and draws what it shows, once; before that only the
// To-do Sheet's pictures exist.
void preparePage(App& a, int page);
void prepareHiddenPages(App& a);
// Starts making the fonts of a face ahead of loadSkinsAndFonts.
void prefetchFonts(const std::string& face);
void drawLinesText(App& a, int page, const SheetLines& s);
void destroyPageGraphics(App& a);

plat::Surface* surf(App& a, int page, SurfaceRole role);
// Invalidates a rectangle (left, top, right, bottom) of the window when the page is shown.
void invalidateRect(App& a, int left, int top, int right, int bottom);
void invalidateAll(App& a);

void restoreRect(App& a, int x, int y, int w, int h);
void restoreRectOn(App& a, int page, int x, int y, int w, int h);
void drawTextAt(App& a, const char* text, int x, int y, int page);
// Draws one byte at (x, y) on both composed pictures of the page.
void drawCharOn(App& a, int page, int x, int y, unsigned char c);
// Blits a source rectangle onto both composed pictures of a page.
void blitBoth(App& a, int page, int dx, int dy, int w, int h, const plat::Surface* src, int sx,
              int sy, plat::Rop rop);
// Selects a font onto both composed pictures of a page.
void selectFontBoth(App& a, int page, plat::Font* f);
void selectPenBoth(App& a, int page, plat::Pen* p);
void lineBoth(App& a, int page, int x0, int y0, int x1, int y1);
int widthOf(App& a, unsigned char c);  // in the font of the current page's focused picture

void loadSkin(App& a, int page, int bright, int dim);
// The To-do Sheet's skin of the setting's name ("white" or the default).
void loadTodoSkin(App& a, const std::string& skin);
// Makes the program's four fonts anew in the setting's face.
void makeFonts(App& a);
void paintWindow(App& a);
// Restores a rectangle of both page pictures from the clean skins, the
// window buttons in it included.
void eraseOn(App& a, int page, int x, int y, int w, int h);
