// SPDX-License-Identifier: GPL-3.0-or-later
// Page pictures, skins, pens and fonts, and the shared drawing operations.
// Every page has a bright picture shown with the focus and a dim one shown
// without it; both receive every drawing, and erasing copies from clean skins.
#pragma once
#include <string>

#include "platform/surface.h"

struct App;
struct SheetLines;

constexpr int WindowWidth = 670;
constexpr int WindowHeight = 865;
// Only 670 x 865 is ever shown; the pictures keep a little more, because the
// darkening of the About command reaches down to y 895.
constexpr int SurfaceHeight = 900;

// The file title's box on the To-do Sheet's top strip, and the headings of
// the top strips; the bold heading ends at least HeadingTitleGap pixels left
// of the title, so that neither one's erase cuts into the other.
constexpr int FileTitleLeft = 220, FileTitleWidth = 230;
constexpr int HeadingTitleGap = 12;
constexpr const char* TodoHeading = "   --- To Do Today ---";
constexpr const char* InventoryHeading = "   --- Activity Inventory ---";

enum SurfaceRole { FocusedPage = 0, FocusedSkin = 1, DimmedPage = 2, DimmedSkin = 3 };

enum PenRole {
    PenRed4 = 0,     // (190, 20, 20) width 4
    PenGrey1 = 1,    // (190, 190, 190) width 1
    PenYellow7 = 2,  // (240, 240, 0) width 7
    PenGreen2 = 3,   // (0, 100, 0) width 2
    PenDotted = 4,   // dotted (90, 20, 20)
    PenSalmon4 = 5,  // (240, 130, 110) width 4
    PenBlack1 = 6,   // strike-through of done tasks
    PenCount = 7,
};

struct PageGraphics {
    plat::Surface* page[3][4] = {};
    plat::Pen* pens[PenCount] = {};
    plat::Font* sheetFont = nullptr;  // 20/400, the text font of pages 0 and 1
    plat::Font* smallFont = nullptr;  // 17/400
    plat::Font* tinyFont = nullptr;   // 12/400
    plat::Font* boldFont = nullptr;   // 20/700 headings, made when needed
    plat::Surface* buttonFace[11] = {};
    plat::Surface* markerStrip = nullptr;  // 115
    plat::Surface* badPomsBar = nullptr;   // 118
    plat::Surface* digitStrip = nullptr;   // 102
    plat::Surface* timerFace = nullptr;    // 56 x 56, shown by the timer window
    int faceMinutes = -1;                  // the minutes drawn on timerFace, -1 for none
    plat::Surface* markPicture = nullptr;  // 106
    bool created = false;
    bool pageReady[3] = {};    // the page's pictures hold its skin and text
    bool firstFramePainted = false;
};

constexpr plat::Rgb FocusedTextColour{17, 0, 0};
constexpr plat::Rgb DimmedTextColour{17, 17, 17};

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

// Draws the To-do Sheet's text, marks and indicator from what it holds; the
// marks are counted when a sheet is loaded (takeStoredMarks), never here.
void drawSheetLines(App& a, bool restoreFirst);
void drawInventoryLines(App& a);
void drawLineMarker(App& a, bool on);
void drawHeadings(App& a);
void drawFileTitle(App& a, const std::string& title);
void loadSkin(App& a, int page, int bright, int dim);
void applySkinAndFont(App& a, const std::string& skin);
void paintWindow(App& a);
// Draws every picture again after the platform changed their scale.
void remakePictures(App& a);
// Restores a rectangle of both page pictures from the clean skins, the
// window buttons in it included.
void eraseOn(App& a, int page, int x, int y, int w, int h);
