// SPDX-License-Identifier: GPL-3.0-or-later
// Off-screen pictures with the few drawing operations the pages need:
// copy / AND / OR blits, byte-wise text output, character widths and pens.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

struct Surface;  // an off-screen picture with a selected font, pen and text colour
struct Font;
struct Pen;

enum class Rop { Copy, And, Or };
enum class PenStyle { Solid, Dot };

Surface* createSurface(int width, int height);
void destroySurface(Surface* s);

// Draws the shipped picture with the given resource number at (0, 0).
// Returns false when the picture does not exist (the surface is left as it was).
bool loadPicture(Surface* s, int pictureId);
// Lets go of the memory of a picture's pixels that still equal the shipped
// picture it was loaded from; they are read back when next used. What was
// drawn on it stays. A hint only.
void releasePictureMemory(Surface* s);
// Starts decoding pictures in the background (at most maxHeight rows of
// each), so that loading them later does not wait; a hint only.
void prefetchPictures(const int* pictureIds, int count, int maxHeight);
// Drops pictures not yet decoded and waits for the decoders and the font
// warm-up to stop (before the program state goes, so no background work
// outlives the program's end).
void cancelPrefetch();

void blit(Surface* dst, int dx, int dy, int w, int h, const Surface* src, int sx, int sy,
          Rop rop);

// A text that the page layout gives a fixed room: its advance widths must
// sum to at most `width` pixels.
struct TextFit {
    std::string text;  // Windows-1252 bytes
    int width = 0;
};

// Fonts are made from a face name (Windows face names are mapped to
// installed look-alikes), a cell height in pixels and a weight (400, 700).
// A face too wide for one of the fits is narrowed (never widened) until
// every fit holds, so the layout holds whatever face stands in.
Font* createFont(const std::string& face, int height, int weight, const std::vector<TextFit>& fits = {});
// One font of a batch made ahead. A fit may take its width from a text in
// an earlier font of the same batch (widthFrom, its index there).
struct FontRequest {
    std::string face;
    int height = 0;
    int weight = 400;
    std::vector<TextFit> fits;
    int widthFrom = -1;
    std::string widthText;
};
// Starts making fonts in the background where the platform can, as soon as
// their face is known; a later createFont with the same arguments takes the
// one made ahead instead of making it. A hint only.
void prefetchFonts(const std::vector<FontRequest>& requests);
void deleteFont(Font* f);
void selectFont(Surface* s, Font* f);

void setTextColor(Surface* s, Rgb c);

// Sum of the advance widths of Windows-1252 bytes in a font.
int textWidth(const Font* f, const std::string& bytes);

// Advance width of one Windows-1252 byte in the surface's selected font.
int charWidth(const Surface* s, unsigned char c);
// Draws bytes (Windows-1252) with the top-left of the first cell at (x, y),
// each byte at the previous one's x plus its advance width; no background.
void textOut(Surface* s, int x, int y, const char* bytes, int count);

Pen* createPen(PenStyle style, int width, Rgb colour);
void deletePen(Pen* p);
void selectPen(Surface* s, Pen* p);
void moveTo(Surface* s, int x, int y);
// Draws from the current position to (x, y), excluding the end point, and
// makes (x, y) the current position.
void lineTo(Surface* s, int x, int y);


}  // namespace plat
