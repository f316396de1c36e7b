// SPDX-License-Identifier: GPL-3.0-or-later
// Off-screen pictures on QImage, with GDI-like state: a selected font, pen,
// text colour and current position per picture.
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <array>
#include <set>
#include <thread>

#include "platform/cp1252.h"
#include "platform/qt/fonts_qt.h"
#include "platform/qt/qt_state.h"
#include "platform/surface.h"
#include "platform/testing.h"

namespace plat {

struct Font {
    QFont qfont;
    int ascent = 0;
    mutable std::array<int, 256> widths{};  // -1 until measured (widthOf)
    std::array<QChar, 256> chars{};
};

struct Pen {
    QPen qpen;
};

struct Surface {
    QImage img;  // allocated on first use; may share its pixels until written
    int width = 0, height = 0;
    Font* font = nullptr;
    Pen* pen = nullptr;
    QColor textColour = Qt::black;
    QPoint pos;
    double scale = 1.0;  // device pixels per program pixel
};

namespace {
// Every picture there is, so that a new scale reaches all of them.
std::set<Surface*>& allSurfaces() { return qt::backend().surfaces; }
int dev(const Surface* s, int v) { return qt::toDevice(v, s->scale); }
// A rectangle of program pixels as the device pixels that cover it.
QRect devRect(const Surface* s, int x, int y, int w, int h) {
    const int left = dev(s, x), top = dev(s, y);
    return QRect(left, top, dev(s, x + w) - left, dev(s, y + h) - top);
}
}  // namespace

// Pictures stay unallocated until something is drawn on them, because most
// of them receive a whole picture first and would be written twice.
const QImage& pixels(const Surface* s) {
    auto* m = const_cast<Surface*>(s);
    if (m->img.isNull()) {
        m->img = qt::newPixelImage(dev(m, m->width), dev(m, m->height));
        m->img.fill(Qt::white);
    }
    return m->img;
}

// The picture about to be written: one still sharing its pixels with
// another gets a copy of its own first, in memory that is already in place.
QImage& pixels(Surface* s) {
    pixels(static_cast<const Surface*>(s));
    if (!s->img.isDetached()) s->img = qt::ownCopy(s->img);
    return s->img;
}

Surface* createSurface(int width, int height) {
    auto* s = new Surface;
    s->width = width;
    s->height = height;
    s->scale = qt::backend().surfaceScale;
    allSurfaces().insert(s);
    return s;
}

void destroySurface(Surface* s) {
    auto& b = qt::backend();
    if (b.shownSurface == s) b.shownSurface = nullptr;
    allSurfaces().erase(s);
    delete s;
}

void releasePictureMemory(Surface* s) {
    if (s && !s->img.isNull()) qt::releaseFilePages(s->img);
}

bool loadPicture(Surface* s, int pictureId) {
    if (!s) return false;
    QImage pic = s->scale == 1.0 ? qt::picture(pictureId, s->height) : qt::scaledPicture(pictureId, s->scale, s->height);
    if (pic.isNull()) return false;
    if (pic.width() == dev(s, s->width) && pic.height() == dev(s, s->height)) {
        s->img = pic;  // shares the decoded pixels
        return true;
    }
    QPainter p(&pixels(s));
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, pic);
    return true;
}

namespace {

// Copies a block of plain 32-bit pixels row by row, cut to both pictures as
// a painter would cut it. The countdown blits small blocks every second, and
// a painter made for each cost many times the copying. False for pictures
// of other formats.
bool copyBlock(QImage& dst, int dx, int dy, int w, int h, const QImage& src, int sx, int sy) {
    if (dst.format() != QImage::Format_RGB32 || src.format() != QImage::Format_RGB32) return false;
    // A block starting before a picture's edge loses what lies before it,
    // on both sides alike.
    const auto cut = [](int& at, int& other, int& length) {
        if (at >= 0) return;
        other -= at;
        length += at;
        at = 0;
    };
    cut(sx, dx, w);
    cut(sy, dy, h);
    cut(dx, sx, w);
    cut(dy, sy, h);
    w = std::min({w, src.width() - sx, dst.width() - dx});
    h = std::min({h, src.height() - sy, dst.height() - dy});
    if (w <= 0 || h <= 0) return true;
    const auto bytes = std::size_t(w) * 4;
    // The rows are addressed from the first one: asking the picture for each
    // row checks its sharing every time.
    uchar* to = dst.bits() + dy * dst.bytesPerLine() + dx * 4;
    const uchar* from = src.constBits() + sy * src.bytesPerLine() + sx * 4;
    const qsizetype toStride = dst.bytesPerLine(), fromStride = src.bytesPerLine();
    // A block moved down within one picture is copied from its last row up.
    const bool upwards = dst.constBits() == src.constBits() && dy > sy;
    for (int i = 0; i < h; ++i) {
        const int row = upwards ? h - 1 - i : i;
        std::memmove(to + row * toStride, from + row * fromStride, bytes);
    }
    return true;
}

}  // namespace

void blit(Surface* dst, int dx, int dy, int w, int h, const Surface* src, int sx, int sy, Rop rop) {
    if (!dst || !src || w <= 0 || h <= 0) return;
    const bool sameScale = src->scale == dst->scale;
    if (rop == Rop::Copy && dx == 0 && dy == 0 && sx == 0 && sy == 0 && w >= dst->width && h >= dst->height &&
        src->width == dst->width && src->height == dst->height && sameScale) {
        dst->img = pixels(src);  // a whole copy shares until either side is written
        return;
    }
    // Both pictures at the same scale: the block's device pixels, whose
    // size the destination's edges decide.
    const QRect to = devRect(dst, dx, dy, w, h);
    const QRect from = sameScale ? QRect(QPoint(dev(src, sx), dev(src, sy)), to.size())
                                 : QRectF(sx * src->scale, sy * src->scale, w * src->scale, h * src->scale).toAlignedRect();
    if (rop == Rop::Copy && sameScale) {
        QImage& target = pixels(dst);
        if (copyBlock(target, to.x(), to.y(), to.width(), to.height(), dst == src ? target : pixels(src), from.x(),
                      from.y()))
            return;
    }
    QPainter p(&pixels(dst));
    switch (rop) {
        case Rop::Copy: p.setCompositionMode(QPainter::CompositionMode_Source); break;
        case Rop::And: p.setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
        case Rop::Or: p.setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    }
    if (sameScale) {
        p.drawImage(to.topLeft(), pixels(src), from);
    } else {
        // A picture left from another scale (the window changed screens
        // and the pictures are not made again yet) is scaled to fit.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(to), pixels(src), QRectF(from));
    }
}

namespace {

// Control bytes take the width of a space, as the sheet never draws them.
int advance(const QFontMetrics& fm, unsigned char c) {
    return fm.horizontalAdvance(c < 32 ? QChar(' ') : QChar(cp1252Char(c)));
}

// A character's width is measured when first asked for: a start draws a few
// dozen of the 256, and measuring all of them for each of the sheet's fonts
// took longer than drawing the first frame. Those the face has no glyph for
// (the handwriting face lacks most of 0x80 to 0xA0) would even make
// fontconfig find, and Qt load, a fallback face for each size.
void measure(Font* f) {
    QFontMetrics fm(f->qfont);
    f->ascent = fm.ascent();
    for (int c = 0; c < 256; ++c) {
        f->chars[c] = QChar(cp1252Char(static_cast<unsigned char>(c)));
        f->widths[c] = -1;
    }
}

int widthOf(const Font* f, unsigned char c) {
    int& w = f->widths[c];
    if (w < 0) w = advance(QFontMetrics(f->qfont), c);
    return w;
}

// Narrower than this a face stops looking like itself; a face that still
// does not fit is drawn at this stretch.
constexpr int MinStretch = 60;

// The smallest share of its width at which every fit holds, 1 when all hold.
double shareToFit(const QFont& font, const std::vector<TextFit>& fits) {
    QFontMetrics fm(font);
    double share = 1.0;
    for (const TextFit& t : fits) {
        int w = 0;
        for (char c : t.text) w += advance(fm, static_cast<unsigned char>(c));
        if (w > t.width) share = qMin(share, double(qMax(t.width, 0)) / w);
    }
    return share;
}

// The widest stretch at which every fit holds: first the proportional
// guess, then a step at a time, because advances are rounded per character.
void narrowToFit(QFont& font, const std::vector<TextFit>& fits) {
    double share = shareToFit(font, fits);
    if (share >= 1.0) return;
    for (int stretch = qBound(MinStretch, int(share * 100) + 1, 99);; --stretch) {
        font.setStretch(stretch);
        if (stretch == MinStretch || shareToFit(font, fits) >= 1.0) return;
    }
}

}  // namespace

namespace {

Font* makeFont(const std::string& face, int height, int weight, const std::vector<TextFit>& fits) {
    auto* f = new Font;
    f->qfont = qt::sheetFace(QString::fromLatin1(face.c_str()), height, weight);
    narrowToFit(f->qfont, fits);
    measure(f);
    return f;
}

bool sameFits(const std::vector<TextFit>& a, const std::vector<TextFit>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const TextFit& x, const TextFit& y) { return x.text == y.text && x.width == y.width; });
}

}  // namespace

// Making the sheet's fonts (finding their faces, fitting the headings)
// takes long the first time; on a thread of its own it overlaps the window's
// creation. The fonts are only handed over once the thread has ended, and
// Qt gives each thread its own font engines, so nothing is shared meanwhile.
void prefetchFonts(const std::vector<FontRequest>& requests) {
    auto& b = qt::backend();
    if (b.fontMaker || requests.empty() || !qApp) return;
    b.fontMaker = new std::thread([requests, &made = b.madeFonts] {
        for (const FontRequest& r : requests) {
            qt::MadeFont m{r.face, r.height, r.weight, r.fits, nullptr};
            if (r.widthFrom >= 0 && r.widthFrom < int(made.size()))
                m.fits.push_back({r.widthText, textWidth(made[std::size_t(r.widthFrom)].font, r.widthText)});
            m.font = makeFont(m.face, m.height, m.weight, m.fits);
            made.push_back(std::move(m));
        }
    });
}

Font* createFont(const std::string& face, int height, int weight, const std::vector<TextFit>& fits) {
    qt::finishFontPrefetch(false);
    auto& made = qt::backend().madeFonts;
    for (auto it = made.begin(); it != made.end(); ++it)
        if (it->face == face && it->height == height && it->weight == weight && sameFits(it->fits, fits)) {
            Font* f = it->font;
            made.erase(it);
            return f;
        }
    return makeFont(face, height, weight, fits);
}

int textWidth(const Font* f, const std::string& bytes) {
    if (!f) return 0;
    int w = 0;
    for (char c : bytes) w += widthOf(f, static_cast<unsigned char>(c));
    return w;
}

std::string fontDescription(const Font* f) {
    if (!f) return {};
    int stretch = f->qfont.stretch() == QFont::AnyStretch ? 100 : f->qfont.stretch();
    QString family = QFontInfo(f->qfont).family();
    return QStringLiteral("%1 %2px stretch %3%").arg(family).arg(f->qfont.pixelSize()).arg(stretch).toStdString();
}

void deleteFont(Font* f) { delete f; }
void selectFont(Surface* s, Font* f) {
    if (s) s->font = f;
}

void setTextColor(Surface* s, Rgb c) {
    if (s) s->textColour = QColor(c.r, c.g, c.b);
}

int charWidth(const Surface* s, unsigned char c) {
    if (!s || !s->font) return 8;
    return widthOf(s->font, c);
}

void textOut(Surface* s, int x, int y, const char* bytes, int count) {
    if (!s || !s->font || count <= 0) return;
    QImage& im = pixels(s);
    QPainter p(&im);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(s->font->qfont);
    p.setPen(s->textColour);
    // Above scale 1 the glyphs are rasterised at the device's size, at the
    // places the program's widths give them.
    if (s->scale != 1.0) p.scale(s->scale, s->scale);
    int baseline = y + s->font->ascent;
    for (int i = 0; i < count; ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        p.drawText(QPoint(x, baseline), QString(s->font->chars[c]));
        x += widthOf(s->font, c);
    }
}

Pen* createPen(PenStyle style, int width, Rgb colour) {
    auto* p = new Pen;
    p->qpen = QPen(QColor(colour.r, colour.g, colour.b));
    p->qpen.setWidth(width);
    p->qpen.setCapStyle(Qt::FlatCap);
    if (style == PenStyle::Dot) p->qpen.setDashPattern({1.0, 2.0});
    return p;
}

namespace {

// A dotted pen sets one pixel and leaves out two, counted from the start.
void thinStraightLine(Surface* s, QPoint from, QPoint to) {
    QPoint d = to - from;
    int n = qMax(qAbs(d.x()), qAbs(d.y()));
    QPoint step(d.x() > 0 ? 1 : d.x() < 0 ? -1 : 0, d.y() > 0 ? 1 : d.y() < 0 ? -1 : 0);
    bool dotted = s->pen->qpen.style() != Qt::SolidLine;
    QRgb colour = s->pen->qpen.color().rgb();
    QImage& img = pixels(s);
    if (s->scale != 1.0) {
        // Each pixel of the line is the block of device pixels it covers.
        for (int i = 0; i < n; ++i) {
            QPoint q = from + step * i;
            if (dotted && i % 3 != 0) continue;
            const QRect block = devRect(s, q.x(), q.y(), 1, 1) & img.rect();
            for (int y = block.top(); y <= block.bottom(); ++y)
                for (int x = block.left(); x <= block.right(); ++x) img.setPixel(x, y, colour);
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        QPoint q = from + step * i;
        if ((!dotted || i % 3 == 0) && img.valid(q)) img.setPixel(q, colour);
    }
}

}  // namespace

void deletePen(Pen* p) { delete p; }

void selectPen(Surface* s, Pen* p) {
    if (s) s->pen = p;
}

void moveTo(Surface* s, int x, int y) {
    if (s) s->pos = QPoint(x, y);
}

void lineTo(Surface* s, int x, int y) {
    if (!s) return;
    QPoint to(x, y);
    QPoint d = to - s->pos;
    if (s->pen && s->pen->qpen.width() <= 1 && (d.x() == 0 || d.y() == 0)) {
        // Thin straight lines are set pixel by pixel: the start point is
        // drawn and the end point left out, as the charts' ticks and box
        // corners expect (a flat-capped Qt line would lose one more).
        thinStraightLine(s, s->pos, to);
    } else if (s->pen) {
        QPainter p(&pixels(s));
        p.setPen(s->pen->qpen);
        if (s->scale != 1.0) p.scale(s->scale, s->scale);
        int w = s->pen->qpen.width();
        if (w <= 1) {
            QPoint end = to - QPoint(d.x() > 0 ? 1 : d.x() < 0 ? -1 : 0, d.y() > 0 ? 1 : d.y() < 0 ? -1 : 0);
            p.drawLine(s->pos, end);
        } else {
            // Wide lines are centred on the path and cover it end to end.
            if (s->pos.x() == to.x()) {
                int top = qMin(s->pos.y(), to.y()), bottom = qMax(s->pos.y(), to.y());
                p.resetTransform();
                p.fillRect(devRect(s, to.x() - w / 2, top, w, bottom - top), s->pen->qpen.color());
            } else if (s->pos.y() == to.y()) {
                int left = qMin(s->pos.x(), to.x()), right = qMax(s->pos.x(), to.x());
                p.resetTransform();
                p.fillRect(devRect(s, left, to.y() - w / 2, right - left, w), s->pen->qpen.color());
            } else {
                p.drawLine(s->pos, to);
            }
        }
    }
    s->pos = to;
}

std::uint32_t pixelAt(const Surface* s, int x, int y) {
    if (!s) return 0;
    // Above scale 1, the device pixel at the program pixel's middle.
    if (s->scale != 1.0) {
        x = int(std::floor((x + 0.5) * s->scale));
        y = int(std::floor((y + 0.5) * s->scale));
    }
    if (!pixels(s).valid(x, y)) return 0;
    return pixels(s).pixel(x, y) & 0xFFFFFFu;
}

}  // namespace plat

namespace plat::qt {

const QImage& surfaceImage(const Surface* s) { return plat::pixels(s); }

double surfaceScale(const Surface* s) { return s ? s->scale : 1.0; }

void rescaleSurfaces(double scale) {
    for (Surface* s : plat::allSurfaces()) {
        if (s->scale == scale) continue;
        s->scale = scale;
        s->img = QImage();  // white when next used; the program draws it again
    }
}

const QFont& qfontOf(const plat::Font* f) { return f->qfont; }

}  // namespace plat::qt
