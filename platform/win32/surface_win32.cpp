// SPDX-License-Identifier: GPL-3.0-or-later
// Off-screen pictures as DIB sections, each with its own memory device
// context that keeps the selected font, pen, text colour and current
// position, as the pages expect of a GDI context.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "platform/cp1252.h"
#include "platform/surface.h"
#include "platform/testing.h"
#include "platform/win32/gui_win32.h"
#include "platform/win32/win32_state.h"

namespace plat {

struct Font {
    HFONT handle = nullptr;
    std::string face;
    int height = 0;
    int weight = 400;
    int stretch = 100;
    int ascent = 0;
    std::array<int, 256> widths{};
    // Characters the face has no glyph for are drawn, and measured, in a
    // second face, as the desktops' font linking does.
    HFONT fallback = nullptr;
    int fallbackAscent = 0;
    std::array<bool, 256> fromFallback{};
    // The same faces at the size they are drawn at on a denser screen.
    int drawnDpi = 96;
    HFONT drawn = nullptr, drawnFallback = nullptr;
    int drawnAscent = 0, drawnFallbackAscent = 0;
};

struct Pen {
    PenStyle style = PenStyle::Solid;
    int width = 1;
    Rgb colour;
    HPEN handle = nullptr;
};

struct Surface {
    int width = 0, height = 0;  // in the program's pixels
    int dpi = 96;
    int deviceWidth = 0, deviceHeight = 0;
    HBITMAP bitmap = nullptr;
    HGDIOBJ firstBitmap = nullptr;
    HGDIOBJ firstFont = nullptr;
    HDC dc = nullptr;
    std::uint32_t* bits = nullptr;  // top-down rows, 0x00RRGGBB
    Font* font = nullptr;
    Pen* pen = nullptr;
    Rgb textColour;
    POINT pos{};
};

namespace {

COLORREF colourRef(Rgb c) { return RGB(c.r, c.g, c.b); }

// The bits are read and written directly: what GDI still has queued for
// them must land first.
std::uint32_t* bitsForDirectUse(const Surface* s) {
    GdiFlush();
    return s->bits;
}

// A screen-compatible memory context, used for measuring fonts.
HDC measuringDc() {
    HDC& dc = win32::state().measuringDc;
    if (!dc) dc = CreateCompatibleDC(nullptr);
    return dc;
}

// Every surface there is, so that a new resolution reaches all of them.
std::set<Surface*>& allSurfaces() { return win32::state().surfaces; }

int dev(const Surface* s, int v) { return win32::toDevice(v, s->dpi); }
RECT devRect(const Surface* s, RECT r) { return {dev(s, r.left), dev(s, r.top), dev(s, r.right), dev(s, r.bottom)}; }

// A white DIB section of the surface's size at its resolution, in place of
// the one it had.
void makePixels(Surface* s) {
    s->deviceWidth = std::max(dev(s, s->width), 1);
    s->deviceHeight = std::max(dev(s, s->height), 1);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = s->deviceWidth;
    bi.bmiHeader.biHeight = -s->deviceHeight;  // top-down, as the pages count rows
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP old = s->bitmap;
    s->bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    s->bits = static_cast<std::uint32_t*>(bits);
    if (s->bitmap && s->dc) {
        HGDIOBJ was = SelectObject(s->dc, s->bitmap);
        if (!s->firstBitmap) s->firstBitmap = was;
    }
    if (old) DeleteObject(old);
    if (s->bits) std::fill_n(s->bits, std::size_t(s->deviceWidth) * std::size_t(s->deviceHeight), 0xFFFFFFu);
}

}  // namespace

Surface* createSurface(int width, int height) {
    auto* s = new Surface;
    s->width = std::max(width, 1);
    s->height = std::max(height, 1);
    s->dpi = win32::state().drawingDpi;
    s->dc = CreateCompatibleDC(nullptr);
    makePixels(s);
    SetBkMode(s->dc, TRANSPARENT);
    SetTextAlign(s->dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    s->width = width;
    s->height = height;
    allSurfaces().insert(s);
    return s;
}

void destroySurface(Surface* s) {
    if (!s) return;
    allSurfaces().erase(s);
    if (s->dc) {
        if (s->firstBitmap) SelectObject(s->dc, s->firstBitmap);
        if (s->firstFont) SelectObject(s->dc, s->firstFont);
        DeleteDC(s->dc);
    }
    if (s->bitmap) DeleteObject(s->bitmap);
    delete s;
}


bool loadPicture(Surface* s, int pictureId) {
    if (!s || !s->dc) return false;
    HBITMAP pic =
        s->dpi == win32::PlainDpi ? win32::loadPictureBitmap(pictureId) : win32::pictureAtDpi(pictureId, s->dpi);
    if (!pic) return false;
    BITMAP info{};
    GetObject(pic, sizeof info, &info);
    HDC src = CreateCompatibleDC(s->dc);
    HGDIOBJ old = SelectObject(src, pic);
    BitBlt(s->dc, 0, 0, std::min<int>(info.bmWidth, s->deviceWidth), std::min<int>(info.bmHeight, s->deviceHeight), src,
           0, 0, SRCCOPY);
    SelectObject(src, old);
    DeleteDC(src);
    if (s->dpi != win32::PlainDpi) DeleteObject(pic);
    return true;
}

// Pictures come from the program's resources, which are mapped with the
// program: there is nothing to decode ahead.
void prefetchPictures(const int*, int, int) {}
void cancelPrefetch() {}

// Pictures are copied into memory of their own here; nothing is shared with a file.
void releasePictureMemory(Surface*) {}
// Fonts are measured on one device context the whole program shares, so
// they are made when asked for, on the UI thread.
void prefetchFonts(const std::vector<FontRequest>&) {}

void blit(Surface* dst, int dx, int dy, int w, int h, const Surface* src, int sx, int sy, Rop rop) {
    if (!dst || !src || w <= 0 || h <= 0) return;
    DWORD code = rop == Rop::And ? SRCAND : rop == Rop::Or ? SRCPAINT : SRCCOPY;
    if (dst->dpi == win32::PlainDpi && src->dpi == win32::PlainDpi) {
        BitBlt(dst->dc, dx, dy, w, h, src->dc, sx, sy, code);
        return;
    }
    // The block's device pixels, whose size the destination's edges decide.
    RECT to = devRect(dst, {dx, dy, dx + w, dy + h});
    if (src->dpi == dst->dpi) {
        BitBlt(dst->dc, to.left, to.top, to.right - to.left, to.bottom - to.top, src->dc, dev(src, sx), dev(src, sy),
               code);
        return;
    }
    // A picture left from another resolution (the window changed screens and
    // the pictures are not made again yet) is scaled to fit.
    RECT from = devRect(src, {sx, sy, sx + w, sy + h});
    SetStretchBltMode(dst->dc, HALFTONE);
    SetBrushOrgEx(dst->dc, 0, 0, nullptr);
    StretchBlt(dst->dc, to.left, to.top, to.right - to.left, to.bottom - to.top, src->dc, from.left, from.top,
               from.right - from.left, from.bottom - from.top, code);
}

namespace {

// Control bytes take the width of a space, as the sheet never draws them.
wchar_t drawnChar(unsigned char c) { return c < 32 ? L' ' : wchar_t(cp1252Char(c)); }

int CALLBACK noteFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool faceInstalled(const std::wstring& face) {
    auto& known = win32::state().facesInstalled;
    auto it = known.find(face);
    if (it != known.end()) return it->second;
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    face.copy(lf.lfFaceName, LF_FACESIZE - 1);
    bool found = false;
    EnumFontFamiliesExW(measuringDc(), &lf, noteFamily, reinterpret_cast<LPARAM>(&found), 0);
    known[face] = found;
    return found;
}

// Faces that stand in where the one asked for is not installed (a Windows
// without Office's handwriting face, or Wine), drawn at a share of the size
// where their letters run larger.
struct StandIn {
    const wchar_t* family;
    int sizePercent[3];  // at the sheet's sizes 20, 17 and 12 pixels
};
struct StandIns {
    const char* face;
    StandIn choices[2];
};
constexpr StandIns Substitutes[] = {
    // The free face the Linux build draws with, then the one on every Windows since 7.
    {"bradley hand itc", {{L"Breip", {95, 95, 100}}, {L"Segoe Print", {100, 100, 100}}}},
    {"arial", {{L"Liberation Sans", {100, 100, 100}}, {nullptr, {}}}},
    {"trebuchet ms", {{L"Liberation Sans", {100, 100, 100}}, {nullptr, {}}}},
    {"times new roman", {{L"Liberation Serif", {100, 100, 100}}, {nullptr, {}}}},
    {"courier new", {{L"Liberation Mono", {100, 100, 100}}, {nullptr, {}}}},
};

// The face the settings name where it is installed, else its first
// installed stand-in, else GDI's closest match of the name.
std::wstring chosenFace(const std::string& face, int& height) {
    std::wstring name = win32::widen(face);
    if (faceInstalled(name)) return name;
    for (const StandIns& list : Substitutes) {
        if (_stricmp(face.c_str(), list.face) != 0) continue;
        for (const StandIn& s : list.choices) {
            if (!s.family || !faceInstalled(s.family)) continue;
            int percent = height >= 19 ? s.sizePercent[0] : height >= 15 ? s.sizePercent[1] : s.sizePercent[2];
            // A stand-in's whole cell (ascent and descent) gets the share of
            // the height, as the Linux build sizes it: a positive height
            // asks GDI for the cell.
            height = (height * percent + 50) / 100;
            return s.family;
        }
    }
    return name;
}

HFONT makeFont(const std::string& face, int height, int weight, int width) {
    // Modern family, default pitch, as the sheet's layout was made for.
    std::wstring name = chosenFace(face, height);
    return CreateFontW(height, width, 0, 0, weight >= 700 ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                       ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       FF_MODERN | DEFAULT_PITCH, name.c_str());
}

// The face that draws what the sheet's face lacks ("€", typographic
// quotes and dashes in the free handwriting face): the shipped sans face
// where it is there, else the system's own.
HFONT makeFallback(int pixels, int weight) {
    const wchar_t* face = faceInstalled(L"Liberation Sans") ? L"Liberation Sans" : L"Arial";
    return CreateFontW(-pixels, 0, 0, 0, weight >= 700 ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, face);
}

// A face without a bold of its own is made bold by GDI, which widens every
// advance by a pixel on top of the thicker strokes; the other desktop sets
// such letters at the face's own advances. Where the bold's advances are the
// regular ones plus one nearly throughout, the regular ones are taken.
void takeRegularAdvancesOfMadeBold(Font* f, const wchar_t* chars) {
    if (f->weight < 700) return;
    LOGFONTW lf{};
    if (!GetObjectW(f->handle, sizeof lf, &lf)) return;
    lf.lfWeight = FW_NORMAL;
    HFONT regular = CreateFontIndirectW(&lf);
    if (!regular) return;
    HDC dc = measuringDc();
    HGDIOBJ old = SelectObject(dc, regular);
    std::array<int, 256> widths{};
    int plusOne = 0, printable = 0;
    for (int c = 33; c < 256; ++c) {
        if (f->fromFallback[c]) continue;
        INT w = 0;
        GetCharWidth32W(dc, chars[c], chars[c], &w);
        widths[c] = w;
        ++printable;
        plusOne += f->widths[c] == w + 1;
    }
    INT space = 0;
    GetCharWidth32W(dc, chars[32], chars[32], &space);
    SelectObject(dc, old);
    DeleteObject(regular);
    if (printable == 0 || plusOne * 10 < printable * 9) return;
    for (int c = 33; c < 256; ++c)
        if (!f->fromFallback[c]) f->widths[c] = widths[c];
    for (int c = 0; c <= 32; ++c) f->widths[c] = space;
}

void measure(Font* f) {
    HDC dc = measuringDc();
    HGDIOBJ old = SelectObject(dc, f->handle);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    f->ascent = tm.tmAscent;
    wchar_t chars[256];
    WORD glyphs[256] = {};
    for (int c = 0; c < 256; ++c) chars[c] = drawnChar(static_cast<unsigned char>(c));
    bool known = GetGlyphIndicesW(dc, chars, 256, glyphs, GGI_MARK_NONEXISTING_GLYPHS) == 256;
    for (int c = 0; c < 256; ++c) {
        INT w = 0;
        GetCharWidth32W(dc, chars[c], chars[c], &w);
        f->widths[c] = w;
        f->fromFallback[c] = known && glyphs[c] == 0xFFFF;
    }
    SelectObject(dc, old);
    takeRegularAdvancesOfMadeBold(f, chars);
    if (f->fallback) DeleteObject(f->fallback);
    f->fallback = nullptr;
    if (std::find(f->fromFallback.begin(), f->fromFallback.end(), true) == f->fromFallback.end()) return;
    f->fallback = makeFallback(std::max(1, int(tm.tmHeight - tm.tmInternalLeading)), f->weight);
    if (!f->fallback) {
        f->fromFallback.fill(false);
        return;
    }
    old = SelectObject(dc, f->fallback);
    TEXTMETRICW ftm{};
    GetTextMetricsW(dc, &ftm);
    // Both faces stand on the same baseline.
    f->fallbackAscent = ftm.tmAscent;
    for (int c = 0; c < 256; ++c) {
        if (!f->fromFallback[c]) continue;
        INT w = 0;
        GetCharWidth32W(dc, chars[c], chars[c], &w);
        f->widths[c] = w;
    }
    SelectObject(dc, old);
}

int averageWidth(HFONT font) {
    HDC dc = measuringDc();
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    return tm.tmAveCharWidth;
}

// The smallest share of its width at which every fit holds, 1 when all hold.
double shareToFit(const Font* f, const std::vector<TextFit>& fits) {
    double share = 1.0;
    for (const TextFit& t : fits) {
        int w = textWidth(f, t.text);
        if (w > t.width) share = std::min(share, double(std::max(t.width, 0)) / w);
    }
    return share;
}

// Narrower than this a face stops looking like itself; GDI widens a face
// it makes bold by a pixel a character, so the room goes lower than Qt's.
constexpr int MinStretch = 50;
// Characters set closer than this share of their advances start to touch.
constexpr double MinSpacingShare = 0.88;

// Narrows a face that runs too wide for one of its fits through the font's
// average width, to the widest stretch at which every fit holds. The average
// GDI reports need not match the advances drawn, so the stretch is searched
// (a halving search over whole per cents) rather than taken from the share.
void narrowToFit(Font* f, int weight, const std::vector<TextFit>& fits) {
    if (shareToFit(f, fits) >= 1.0) return;
    const int average = averageWidth(f->handle);
    if (average <= 0) return;
    auto tryStretch = [&](int stretch) {
        HFONT narrower = makeFont(f->face, f->height, weight, std::max(1, (average * stretch + 50) / 100));
        if (!narrower) return false;
        DeleteObject(f->handle);
        f->handle = narrower;
        f->stretch = stretch;
        measure(f);
        return shareToFit(f, fits) >= 1.0;
    };
    int fits_at = MinStretch, lo = MinStretch + 1, hi = 99;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (tryStretch(mid)) {
            fits_at = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    if (f->stretch != fits_at) tryStretch(fits_at);
    // The average width GDI narrows by counts in whole pixels, an eighth of
    // a small face: the next wider step, its characters set a little closer,
    // keeps more of the face's look where its advances need little taking in.
    int next = fits_at + 1;
    while (next <= 99 && (average * next + 50) / 100 == (average * fits_at + 50) / 100) ++next;
    if (next > 99) return;
    Font wider;
    wider.face = f->face;
    wider.height = f->height;
    wider.weight = f->weight;
    wider.stretch = next;
    wider.handle = makeFont(f->face, f->height, weight, std::max(1, (average * next + 50) / 100));
    if (!wider.handle) return;
    measure(&wider);
    double share = shareToFit(&wider, fits);
    if (share >= MinSpacingShare) {
        for (int& w : wider.widths) w = int(w * share);
        if (shareToFit(&wider, fits) >= 1.0) {
            std::swap(*f, wider);
        }
    }
    if (wider.handle) DeleteObject(wider.handle);
    if (wider.fallback) DeleteObject(wider.fallback);
}

}  // namespace

Font* createFont(const std::string& face, int height, int weight, const std::vector<TextFit>& fits) {
    auto* f = new Font;
    f->face = face;
    f->height = height;
    f->weight = weight;
    f->handle = makeFont(face, height, weight, 0);
    measure(f);
    narrowToFit(f, weight, fits);
    return f;
}

void deleteFont(Font* f) {
    if (!f) return;
    if (f->handle) DeleteObject(f->handle);
    if (f->fallback) DeleteObject(f->fallback);
    if (f->drawn) DeleteObject(f->drawn);
    if (f->drawnFallback) DeleteObject(f->drawnFallback);
    delete f;
}

int textWidth(const Font* f, const std::string& bytes) {
    if (!f) return 0;
    int w = 0;
    for (char c : bytes) w += f->widths[static_cast<unsigned char>(c)];
    return w;
}

std::string fontDescription(const Font* f) {
    if (!f) return {};
    HDC dc = measuringDc();
    HGDIOBJ old = SelectObject(dc, f->handle);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    // The size of the letters (the em), as the other desktop names it.
    char tail[64];
    std::snprintf(tail, sizeof tail, " %dpx stretch %d%%", int(tm.tmHeight - tm.tmInternalLeading), f->stretch);
    return win32::narrow(face) + tail;
}

void selectFont(Surface* s, Font* f) {
    if (!s) return;
    s->font = f;
    if (f && f->handle) {
        HGDIOBJ old = SelectObject(s->dc, f->handle);
        if (!s->firstFont) s->firstFont = old;
    }
}

Font* selectedFont(const Surface* s) { return s ? s->font : nullptr; }

void setTextColor(Surface* s, Rgb c) {
    if (!s) return;
    s->textColour = c;
    SetTextColor(s->dc, colourRef(c));
}

int charWidth(const Surface* s, unsigned char c) {
    if (!s || !s->font) return 8;
    return s->font->widths[c];
}

namespace {

// A font as its cell is made at a resolution: the same face, stretch and
// weight, its height and width scaled, so the glyphs are rasterised for the
// screen's pixels rather than enlarged.
HFONT scaledCopy(HFONT font, int dpi, int* ascent) {
    LOGFONTW lf{};
    if (!font || !GetObjectW(font, sizeof lf, &lf)) return nullptr;
    lf.lfHeight = win32::toDevice(lf.lfHeight, dpi);
    lf.lfWidth = win32::toDevice(lf.lfWidth, dpi);
    HFONT made = CreateFontIndirectW(&lf);
    if (!made) return nullptr;
    HDC dc = measuringDc();
    HGDIOBJ old = SelectObject(dc, made);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    *ascent = tm.tmAscent;
    return made;
}

const Font* drawnAt(Font* f, int dpi) {
    if (f->drawn && f->drawnDpi == dpi) return f;
    if (f->drawn) DeleteObject(f->drawn);
    if (f->drawnFallback) DeleteObject(f->drawnFallback);
    f->drawnDpi = dpi;
    f->drawn = scaledCopy(f->handle, dpi, &f->drawnAscent);
    f->drawnFallback = f->fallback ? scaledCopy(f->fallback, dpi, &f->drawnFallbackAscent) : nullptr;
    return f;
}

// Text on a denser screen: each character at the device pixel where its
// place in the program's pixels falls, in the face made for that size.
void scaledTextOut(Surface* s, int x, int y, const char* bytes, int count) {
    Font* f = s->font;
    drawnAt(f, s->dpi);
    if (!f->drawn) return;
    int i = 0;
    while (i < count) {
        bool second = f->fromFallback[static_cast<unsigned char>(bytes[i])] && f->drawnFallback;
        std::wstring text;
        std::vector<INT> dx;
        const int start = x;
        int j = i;
        for (; j < count && (f->fromFallback[static_cast<unsigned char>(bytes[j])] && f->drawnFallback) == second;
             ++j) {
            auto c = static_cast<unsigned char>(bytes[j]);
            text.push_back(drawnChar(c));
            dx.push_back(dev(s, x + f->widths[c]) - dev(s, x));
            x += f->widths[c];
        }
        SelectObject(s->dc, second ? f->drawnFallback : f->drawn);
        int top = dev(s, y) + (second ? f->drawnAscent - f->drawnFallbackAscent : 0);
        ExtTextOutW(s->dc, dev(s, start), top, 0, nullptr, text.c_str(), UINT(text.size()), dx.data());
        i = j;
    }
    SelectObject(s->dc, f->handle);
}

}  // namespace

void textOut(Surface* s, int x, int y, const char* bytes, int count) {
    if (!s || !s->font || count <= 0) return;
    if (s->dpi != win32::PlainDpi) {
        scaledTextOut(s, x, y, bytes, count);
        return;
    }
    // Each character goes at the advance the program measured for it, so
    // drawing and caret placement never disagree.
    // A run of characters the face lacks goes in the fallback face.
    const Font* f = s->font;
    int i = 0;
    while (i < count) {
        bool second = f->fromFallback[static_cast<unsigned char>(bytes[i])];
        std::wstring text;
        std::vector<INT> dx;
        int runWidth = 0;
        int j = i;
        for (; j < count && f->fromFallback[static_cast<unsigned char>(bytes[j])] == second; ++j) {
            auto c = static_cast<unsigned char>(bytes[j]);
            text.push_back(drawnChar(c));
            dx.push_back(f->widths[c]);
            runWidth += f->widths[c];
        }
        SelectObject(s->dc, second ? f->fallback : f->handle);
        int top = second ? y + f->ascent - f->fallbackAscent : y;
        ExtTextOutW(s->dc, x, top, 0, nullptr, text.c_str(), UINT(text.size()), dx.data());
        x += runWidth;
        i = j;
    }
    SelectObject(s->dc, f->handle);
}

Pen* createPen(PenStyle style, int width, Rgb colour) {
    auto* p = new Pen;
    p->style = style;
    p->width = std::max(width, 1);
    p->colour = colour;
    p->handle = CreatePen(style == PenStyle::Dot ? PS_DOT : PS_SOLID, p->width, colourRef(colour));
    return p;
}

void deletePen(Pen* p) {
    if (!p) return;
    if (p->handle) DeleteObject(p->handle);
    delete p;
}

void selectPen(Surface* s, Pen* p) {
    if (s) s->pen = p;
}

void moveTo(Surface* s, int x, int y) {
    if (s) s->pos = {x, y};
}

namespace {

int sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// Thin straight lines are set pixel by pixel: the start point is drawn and
// the end point left out; a dotted pen sets one pixel and leaves out two,
// counted from the start, so the charts look the same on every desktop.
void thinStraightLine(Surface* s, POINT from, POINT to) {
    int n = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
    int sx = sign(to.x - from.x), sy = sign(to.y - from.y);
    bool dotted = s->pen->style == PenStyle::Dot;
    Rgb c = s->pen->colour;
    std::uint32_t value = (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b;
    std::uint32_t* bits = bitsForDirectUse(s);
    if (!bits) return;
    if (s->dpi != win32::PlainDpi) {
        // Each pixel of the line is the block of device pixels it covers.
        for (int i = 0; i < n; ++i) {
            if (dotted && i % 3 != 0) continue;
            int x = from.x + sx * i, y = from.y + sy * i;
            int left = std::max(dev(s, x), 0), right = std::min(dev(s, x + 1), s->deviceWidth);
            int top = std::max(dev(s, y), 0), bottom = std::min(dev(s, y + 1), s->deviceHeight);
            for (int row = top; row < bottom; ++row)
                for (int col = left; col < right; ++col)
                    bits[std::size_t(row) * std::size_t(s->deviceWidth) + std::size_t(col)] = value;
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        int x = from.x + sx * i, y = from.y + sy * i;
        if ((!dotted || i % 3 == 0) && x >= 0 && y >= 0 && x < s->width && y < s->height)
            bits[std::size_t(y) * std::size_t(s->width) + std::size_t(x)] = value;
    }
}

void fill(Surface* s, RECT r, Rgb c) {
    r = devRect(s, r);
    HBRUSH brush = CreateSolidBrush(colourRef(c));
    FillRect(s->dc, &r, brush);
    DeleteObject(brush);
}

}  // namespace

void lineTo(Surface* s, int x, int y) {
    if (!s) return;
    POINT to{x, y};
    int dx = to.x - s->pos.x, dy = to.y - s->pos.y;
    if (s->pen && s->pen->width <= 1 && (dx == 0 || dy == 0)) {
        thinStraightLine(s, s->pos, to);
    } else if (s->pen) {
        int w = s->pen->width;
        if (w > 1 && dx == 0) {
            // Wide lines are centred on the path and cover it end to end.
            fill(s, {x - w / 2, std::min<LONG>(s->pos.y, y), x - w / 2 + w, std::max<LONG>(s->pos.y, y)},
                 s->pen->colour);
        } else if (w > 1 && dy == 0) {
            fill(s, {std::min<LONG>(s->pos.x, x), y - w / 2, std::max<LONG>(s->pos.x, x), y - w / 2 + w},
                 s->pen->colour);
        } else {
            HPEN scaled = nullptr;
            if (s->dpi != win32::PlainDpi)
                scaled = CreatePen(s->pen->style == PenStyle::Dot ? PS_DOT : PS_SOLID, std::max(1, dev(s, w)),
                                   colourRef(s->pen->colour));
            HGDIOBJ old = SelectObject(s->dc, scaled ? scaled : s->pen->handle);
            MoveToEx(s->dc, dev(s, s->pos.x), dev(s, s->pos.y), nullptr);
            LineTo(s->dc, dev(s, x), dev(s, y));
            SelectObject(s->dc, old);
            if (scaled) DeleteObject(scaled);
        }
    }
    s->pos = to;
}

std::uint32_t pixelAt(const Surface* s, int x, int y) {
    if (!s || x < 0 || y < 0 || x >= s->width || y >= s->height) return 0;
    const std::uint32_t* bits = bitsForDirectUse(s);
    if (!bits) return 0;
    // On a denser screen, the device pixel at the program pixel's middle.
    x = std::min(win32::middleOf(x, s->dpi), s->deviceWidth - 1);
    y = std::min(win32::middleOf(y, s->dpi), s->deviceHeight - 1);
    return bits[std::size_t(y) * std::size_t(s->deviceWidth) + std::size_t(x)] & 0xFFFFFFu;
}

}  // namespace plat

namespace plat::win32 {

// The faces that ship beside the program (the handwriting stand-in and the
// Liberation faces, in fonts\) are added for this process only: nothing is
// installed on the machine, and they go when the program ends.
int loadShippedFonts() {
    int& loaded = state().shippedFonts;
    if (loaded >= 0) return loaded;
    loaded = 0;
    wchar_t path[MAX_PATH * 2] = {};
    DWORD n = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    std::wstring folder(path, n);
    std::size_t slash = folder.find_last_of(L"\\/");
    folder = (slash == std::wstring::npos ? std::wstring(L".") : folder.substr(0, slash)) + L"\\fonts\\";
    WIN32_FIND_DATAW found{};
    HANDLE h = FindFirstFileW((folder + L"*.ttf").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return loaded;
    do {
        if (AddFontResourceExW((folder + found.cFileName).c_str(), FR_PRIVATE, nullptr) > 0) ++loaded;
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return loaded;
}

HDC surfaceDc(const Surface* s) { return s ? s->dc : nullptr; }
const std::uint32_t* surfaceBits(const Surface* s) { return s ? bitsForDirectUse(s) : nullptr; }
int surfaceWidth(const Surface* s) { return s ? s->deviceWidth : 0; }
int surfaceHeight(const Surface* s) { return s ? s->deviceHeight : 0; }
int surfaceDpi(const Surface* s) { return s ? s->dpi : PlainDpi; }

int drawingDpi() { return state().drawingDpi; }

void setDrawingDpi(int dpi) {
    if (dpi <= 0) dpi = PlainDpi;
    state().drawingDpi = dpi;
    for (Surface* s : allSurfaces()) {
        if (s->dpi == dpi) continue;
        s->dpi = dpi;
        makePixels(s);  // white until the program draws it again
    }
}

std::wstring widen(const std::string& cp1252) { return cp1252ToWide(cp1252); }

std::string narrow(const std::wstring& text) { return wideToCp1252(text.data(), text.size()); }

}  // namespace plat::win32
