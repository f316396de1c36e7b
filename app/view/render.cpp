// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing is retained and incremental: every change goes into the page
// pictures, only the changed rectangle is invalidated, erasing copies from
// the clean skin, and painting copies the shown picture to the window.
#include "app/view/render.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "app/state/app.h"
#include "app/view/buttons.h"
#include "app/view/sheet_page.h"
#include "app/view/stats_page.h"
#include "platform/window.h"

namespace {

constexpr int HoleTops[4] = {93, 289, 485, 681};

bool isWhiteSkin(const std::string& skin) { return skin == "white"; }

// The window buttons are drawn on the page pictures only, not on the clean
// skins, which then stay the shipped pictures' pixels and take no memory of
// their own there. An erase over part of a button draws that part again.
void restoreFaces(App& a, int page, int x, int y, int w, int h) {
    for (int i = 0; i < 11; ++i) {
        const plat::Rect& r = WindowButtons[i].rect;
        const int left = std::max(x, r.left), top = std::max(y, r.top);
        const int right = std::min(x + w, r.right), bottom = std::min(y + h, r.bottom);
        if (left >= right || top >= bottom) continue;
        for (SurfaceRole role : {FocusedPage, DimmedPage})
            plat::blit(surf(a, page, role), left, top, right - left, bottom - top, a.gfx.buttonFace[i], left - r.left,
                       top - r.top, plat::Rop::Copy);
    }
}

}  // namespace

void eraseOn(App& a, int page, int x, int y, int w, int h) {
    // A page not made yet gets its clean skin when it is; its pictures hold
    // no pixels until then, and erasing would make them whole.
    if (!a.gfx.pageReady[page]) return;
    plat::blit(surf(a, page, FocusedPage), x, y, w, h, surf(a, page, FocusedSkin), x, y, plat::Rop::Copy);
    plat::blit(surf(a, page, DimmedPage), x, y, w, h, surf(a, page, DimmedSkin), x, y, plat::Rop::Copy);
    restoreFaces(a, page, x, y, w, h);
}

namespace {

// A file title as wide as the sheet's own names get.
constexpr const char* WidestTitle = "DailyTask_2026-12-28.pm2";

// The program's four fonts, in the order they are made: bold, sheet, small,
// tiny. A font is narrowed, where its face runs wide, until the texts the
// layout places in fixed room in that font fit that room. The sheet font
// has none: its lines end by the editor's own limit, and the Unplanned
// heading's bold copy erases the room of both (drawHeadings), so a wide
// bold face never narrows the handwriting.
std::vector<plat::FontRequest> fontRequests(const std::string& face) {
    std::vector<plat::TextFit> small = statsLegendFits();
    small.push_back({WidestTitle, FileTitleWidth});
    small.push_back(tallyTextFit());
    return {
        {face, 20, 700, {{TodoHeading, FileTitleLeft - HeadingTitleGap - TextLeft}}, -1, ""},
        {face, 20, 400, {}, -1, ""},
        {face, 17, 400, small, -1, ""},
        {face, 12, 400, statsAxisFits(), -1, ""},
    };
}

}  // namespace

void makeFonts(App& a) {
    for (plat::Font** f : {&a.gfx.sheetFont, &a.gfx.smallFont, &a.gfx.tinyFont, &a.gfx.boldFont}) {
        plat::deleteFont(*f);
        *f = nullptr;
    }
    plat::Font** made[] = {&a.gfx.boldFont, &a.gfx.sheetFont, &a.gfx.smallFont, &a.gfx.tinyFont};
    std::vector<plat::FontRequest> requests = fontRequests(a.settings.font);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        plat::FontRequest& r = requests[i];
        if (r.widthFrom >= 0) r.fits.push_back({r.widthText, plat::textWidth(*made[r.widthFrom], r.widthText)});
        *made[i] = plat::createFont(r.face, r.height, r.weight, r.fits);
    }
}

void drawLinesText(App& a, int page, const SheetLines& s) {
    plat::Surface* focused = surf(a, page, FocusedPage);
    plat::Surface* dimmed = surf(a, page, DimmedPage);
    for (int i = 0; i < LineCount; ++i) {
        int n = textLength(s.lineText[i]);
        plat::textOut(focused, TextLeft, rowY(i), s.lineText[i], n);
        plat::textOut(dimmed, TextLeft, rowY(i), s.lineText[i], n);
    }
}

plat::Surface* surf(App& a, int page, SurfaceRole role) { return a.gfx.page[page][role]; }

void invalidateRect(App&, int left, int top, int right, int bottom) {
    plat::invalidate({left, top, right, bottom});
}

void invalidateAll(App& a) { invalidateRect(a, 0, 0, WindowWidth, WindowHeight); }

void createWindowOutline() { plat::setWindowShape(WindowWidth, WindowHeight, 5, HoleTops, 4, 10, 20); }

void createPageSurfaces(App& a) {
    for (auto& page : a.gfx.page)
        for (auto& s : page) s = plat::createSurface(WindowWidth, SurfaceHeight);
    for (int i = 0; i < 11; ++i) {
        a.gfx.buttonFace[i] = plat::createSurface(22, 40);
        plat::loadPicture(a.gfx.buttonFace[i], WindowButtons[i].picture);
    }
    a.gfx.markerStrip = plat::createSurface(7, 42);
    a.gfx.badPomsBar = plat::createSurface(200, 5);
    a.gfx.pens[PenRed4] = plat::createPen(plat::PenStyle::Solid, 4, {190, 20, 20});
    a.gfx.pens[PenGrey1] = plat::createPen(plat::PenStyle::Solid, 1, {190, 190, 190});
    a.gfx.pens[PenYellow7] = plat::createPen(plat::PenStyle::Solid, 7, {240, 240, 0});
    a.gfx.pens[PenGreen2] = plat::createPen(plat::PenStyle::Solid, 2, {0, 100, 0});
    a.gfx.pens[PenDotted] = plat::createPen(plat::PenStyle::Dot, 1, {90, 20, 20});
    a.gfx.pens[PenSalmon4] = plat::createPen(plat::PenStyle::Solid, 4, {240, 130, 110});
    a.gfx.pens[PenBlack1] = plat::createPen(plat::PenStyle::Solid, 1, {0, 0, 0});
    for (SurfaceRole r : {FocusedPage, FocusedSkin, DimmedPage}) plat::selectPen(surf(a, 0, r), a.gfx.pens[PenGrey1]);
    a.gfx.created = true;
}

namespace {
void setTextColours(App& a, int page) {
    plat::setTextColor(surf(a, page, FocusedPage), FocusedTextColour);
    plat::setTextColor(surf(a, page, DimmedPage), DimmedTextColour);
}
}  // namespace

// Only the To-do Sheet is needed for the first frame; the Activity
// Inventory is prepared right after it, the statistics page when first shown
// (preparePage).
void loadSkinsAndFonts(App& a) {
    loadTodoSkin(a, a.settings.skin);
    plat::loadPicture(a.gfx.markerStrip, 115);
    plat::loadPicture(a.gfx.badPomsBar, 118);
    setTextColours(a, PageTodo);
    makeFonts(a);
    selectFontBoth(a, PageTodo, a.gfx.sheetFont);
    a.gfx.pageReady[PageTodo] = true;
}

void preparePage(App& a, int page) {
    if (page < 0 || page > 2 || a.gfx.pageReady[page] || !a.gfx.created) return;
    a.gfx.pageReady[page] = true;
    if (page == PageInventory) loadSkin(a, 1, 121, 122);
    else loadSkin(a, 2, 119, 120);
    setTextColours(a, page);
    if (page == PageInventory) {
        selectFontBoth(a, PageInventory, a.gfx.boldFont);
        drawTextAt(a, InventoryHeading, TextLeft, 4, PageInventory);
        selectFontBoth(a, PageInventory, a.gfx.sheetFont);
        drawLinesText(a, PageInventory, a.inv.lines);
    }
    // A hidden page is drawn on and then waits, maybe all day, to be shown.
    for (plat::Surface* s : a.gfx.page[page]) plat::releasePictureMemory(s);
}

void prefetchFonts(const std::string& face) { plat::prefetchFonts(fontRequests(face)); }

// The statistics page is drawn whole each time it is shown, so making it
// ahead would only hold its pictures in memory until then.
void prepareHiddenPages(App& a) {
    preparePage(a, PageInventory);
    // The sheet's clean skins were read to draw the first frame's rows;
    // from now on only the rows the user writes on are read again.
    for (SurfaceRole r : {FocusedSkin, DimmedSkin}) plat::releasePictureMemory(surf(a, PageTodo, r));
}

void loadOtherPictures(App& a) {
    a.gfx.digitStrip = plat::createSurface(336, 56);
    plat::loadPicture(a.gfx.digitStrip, 102);
    a.gfx.timerFace = plat::createSurface(56, 56);
    plat::loadPicture(a.gfx.timerFace, 102);
    a.gfx.faceMinutes = -1;
    a.gfx.markPicture = plat::createSurface(140, 56);
    plat::loadPicture(a.gfx.markPicture, 106);
}

void destroyPageGraphics(App& a) {
    auto& g = a.gfx;
    for (auto& page : g.page)
        for (auto& s : page) plat::destroySurface(std::exchange(s, nullptr));
    for (auto& s : g.buttonFace) plat::destroySurface(std::exchange(s, nullptr));
    for (plat::Surface** s : {&g.markerStrip, &g.badPomsBar, &g.digitStrip, &g.timerFace, &g.markPicture})
        plat::destroySurface(std::exchange(*s, nullptr));
    for (plat::Font** f : {&g.sheetFont, &g.smallFont, &g.tinyFont, &g.boldFont}) plat::deleteFont(std::exchange(*f, nullptr));
    for (auto& p : g.pens) plat::deletePen(std::exchange(p, nullptr));
    g.created = false;
}

void restoreRect(App& a, int x, int y, int w, int h) {
    eraseOn(a, a.view.currentPage, x, y, w, h);
    invalidateRect(a, x, y, x + w, y + h);
}

void restoreRectOn(App& a, int page, int x, int y, int w, int h) {
    eraseOn(a, page, x, y, w, h);
    if (page == a.view.currentPage) invalidateRect(a, x, y, x + w, y + h);
}

void drawTextAt(App& a, const char* text, int x, int y, int page) {
    plat::Surface* focused = surf(a, page, FocusedPage);
    int n = static_cast<int>(std::strlen(text));
    int width = 0;
    for (int i = 0; i < n; ++i) width += plat::charWidth(focused, static_cast<unsigned char>(text[i]));
    eraseOn(a, page, x, y, width, RowHeight);
    plat::textOut(focused, x, y, text, n);
    plat::textOut(surf(a, page, DimmedPage), x, y, text, n);
    if (page == a.view.currentPage) invalidateRect(a, x, y, x + width, y + RowHeight);
}

void drawCharOn(App& a, int page, int x, int y, unsigned char c) {
    char b = static_cast<char>(c);
    plat::textOut(surf(a, page, FocusedPage), x, y, &b, 1);
    plat::textOut(surf(a, page, DimmedPage), x, y, &b, 1);
}

void blitBoth(App& a, int page, int dx, int dy, int w, int h, const plat::Surface* src, int sx, int sy,
              plat::Rop rop) {
    plat::blit(surf(a, page, FocusedPage), dx, dy, w, h, src, sx, sy, rop);
    plat::blit(surf(a, page, DimmedPage), dx, dy, w, h, src, sx, sy, rop);
}

void selectFontBoth(App& a, int page, plat::Font* f) {
    plat::selectFont(surf(a, page, FocusedPage), f);
    plat::selectFont(surf(a, page, DimmedPage), f);
}

void selectPenBoth(App& a, int page, plat::Pen* p) {
    plat::selectPen(surf(a, page, FocusedPage), p);
    plat::selectPen(surf(a, page, DimmedPage), p);
}

void lineBoth(App& a, int page, int x0, int y0, int x1, int y1) {
    for (SurfaceRole r : {FocusedPage, DimmedPage}) {
        plat::moveTo(surf(a, page, r), x0, y0);
        plat::lineTo(surf(a, page, r), x1, y1);
    }
}

int widthOf(App& a, unsigned char c) { return plat::charWidth(surf(a, a.view.currentPage, FocusedPage), c); }

void loadTodoSkin(App& a, const std::string& skin) {
    if (isWhiteSkin(skin)) loadSkin(a, 0, 123, 124);
    else loadSkin(a, 0, 107, 108);
}

void loadSkin(App& a, int page, int bright, int dim) {
    // Each picture loads its skin by itself rather than copying another's:
    // a loaded picture shares the skin's pixels and takes memory of its own
    // only for what is drawn on it. The buttons go on the pages alone
    // (restoreFaces).
    for (SurfaceRole r : {FocusedPage, FocusedSkin, DimmedPage, DimmedSkin})
        plat::loadPicture(surf(a, page, r), r == FocusedPage || r == FocusedSkin ? bright : dim);
    restoreFaces(a, page, 0, 0, WindowWidth, WindowHeight);
}

void paintWindow(App& a) {
    if (!a.gfx.created) return;
    plat::paintFrom(surf(a, a.view.currentPage, a.hasFocus ? FocusedPage : DimmedPage), WindowWidth, WindowHeight);
}
