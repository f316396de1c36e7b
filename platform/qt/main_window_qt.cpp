// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QWindow>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/qt/keys_qt.h"
#include "platform/qt/qt_state.h"
#include "platform/qt/widgets_qt.h"
#include "platform/store.h"
#include "platform/testing.h"
#include "platform/window.h"

using plat::Event;
using plat::EventKind;
using plat::qt::backend;
using plat::qt::dispatch;
using plat::qt::isSystemKey;
using plat::qt::keyMods;
using plat::qt::typedCodes;
using plat::qt::virtualKey;

namespace {

void sendMouse(EventKind kind, QMouseEvent* e) {
    const double zoom = backend().zoom;
    QPoint p = e->position().toPoint();
    // A zoomed sheet's pixel is the one under the middle of the pointer's.
    if (zoom != 1.0)
        p = QPoint(int(std::floor((e->position().x() + 0.5) / zoom)), int(std::floor((e->position().y() + 0.5) / zoom)));
    dispatch(Event{kind, 0, 0, p.x(), p.y()});
}

// The sheet's coordinates on the window and back.
int toWindow(int v) { return plat::qt::toDevice(v, backend().zoom); }
int fromWindow(int v) {
    const double zoom = backend().zoom;
    return zoom == 1.0 ? v : int(std::lround(v / zoom));
}

// The part of a region within the window's shape. The last answer is kept:
// a countdown asks for the same part every second, and the shape has many
// rectangles.
QRegion withinShape(const QWidget* w, const QRegion& r) {
    const QRegion shape = w->mask();
    if (shape.isEmpty()) return r;
    auto& last = backend().shapedPart;
    if (r != last.region || shape != last.shape) last = {r, shape, r & shape};
    return last.part;
}

// Writes once to each page of fresh memory: the first write to a page is
// what costs, most of all on virtual machines, whichever thread makes it.
void touchPages(uchar* bits, std::size_t bytes) {
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto from = (reinterpret_cast<std::uintptr_t>(bits) + page - 1) & ~(page - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(bits) + bytes) & ~(page - 1);
    if (to <= from) return;
#ifdef MADV_POPULATE_WRITE
    madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
    for (auto p = from; p < to; p += page) *reinterpret_cast<volatile uchar*>(p) = 0;
}

// Waits for the helper that touches the backing store ahead. It must have
// ended before the event loop runs, which may resize or free that store.
void finishPretouch() {
    auto& t = backend().pretouch;
    if (t.joinable()) t.join();
}

// The window's backing store is made with the window, and a helper thread
// writes to its pages while the start goes on; the first paint only copies.
void pretouchBackingStore(QWidget* w) {
    QBackingStore* store = w->backingStore();
    if (!store) return;
    store->resize(w->size());
    auto* img = dynamic_cast<QImage*>(store->paintDevice());
    if (!img || img->isNull()) return;
    finishPretouch();
    auto& b = backend();
    b.touchedStore = img->bits();
    // A process that ends before its event loop runs waits for the helper too.
    if (!std::exchange(b.pretouchJoinedAtExit, true)) std::atexit(finishPretouch);
    b.pretouch = std::thread(touchPages, img->bits(), std::size_t(img->sizeInBytes()));
}

}  // namespace

MainWidget::MainWidget() {
    // The sheet is its own frame: its outline (rounded, with punched holes)
    // leaves no room for a window manager's title bar, and the top strip
    // moves the window. The task bar keeps the title, minimises and closes.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The buttons explain themselves also while another window is active.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    // Dead keys, Compose and input methods give their text through the
    // desktop's input method, as in every other program.
    setAttribute(Qt::WA_InputMethodEnabled);
}

bool MainWidget::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        showTip(static_cast<QHelpEvent*>(e));
        return true;
    }
    if (e->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Tab ||
                                          static_cast<QKeyEvent*>(e)->key() == Qt::Key_Backtab)) {
        keyPressEvent(static_cast<QKeyEvent*>(e));
        return true;
    }
    // A new native window has none of the shape cut on the server itself.
    if (e->type() == QEvent::WinIdChange && testAttribute(Qt::WA_WState_Created) && !closing)
        plat::qt::applyOutline();
    return QWidget::event(e);
}

void MainWidget::paintEvent(QPaintEvent* e) {
    auto& b = backend();
    // Painted at another device pixel ratio than the pictures were made
    // for (the window went to another screen): they are made again, and
    // this frame shows the old ones scaled meanwhile.
    if (devicePixelRatioF() * b.zoom != b.surfaceScale && !std::exchange(b.rescalePosted, true))
        QMetaObject::invokeMethod(this, [] { plat::qt::rescaleMainWindow(); }, Qt::QueuedConnection);
    QPainter p(this);
    b.paintPainter = &p;
    b.paintRegion = withinShape(this, e->region());
    dispatch(Event{EventKind::Paint});
    b.paintPainter = nullptr;
    // The icon is for the task bar and window lists, which can wait for the
    // first frame; reading it is the start's only picture decoding.
    if (!std::exchange(iconGiven, true))
        QMetaObject::invokeMethod(this, [this] { setWindowIcon(plat::qt::programIcon()); }, Qt::QueuedConnection);
}

void MainWidget::keyPressEvent(QKeyEvent* e) {
    int mods = keyMods(e);
    if (isSystemKey(mods)) {
        QWidget::keyPressEvent(e);
        return;
    }
    int vk = virtualKey(e->key());
    QPointer<MainWidget> self(this);
    if (vk) dispatch(Event{EventKind::KeyDown, vk, 0, 0, 0, mods});
    for (char c : typedCodes(e, mods)) {
        if (!self) return;
        dispatch(Event{EventKind::Char, static_cast<unsigned char>(c), 0, 0, 0, mods});
    }
}

// What an input method commits is typed as the same characters typed one
// by one; what it still composes is only shown, at the caret.
void MainWidget::inputMethodEvent(QInputMethodEvent* e) {
    const QString composing = e->preeditString();
    if (composing.isEmpty()) {
        if (preedit) preedit->hide();
    } else {
        if (!preedit) {
            preedit = new QLabel(this);
            preedit->setAttribute(Qt::WA_TransparentForMouseEvents);
            preedit->setAutoFillBackground(true);
            QFont f = preedit->font();
            f.setPixelSize(18);
            f.setUnderline(true);
            preedit->setFont(f);
        }
        preedit->setText(composing);
        preedit->adjustSize();
        const QRect at = inputMethodQuery(Qt::ImCursorRectangle).toRect();
        preedit->move(at.topLeft());
        preedit->show();
        preedit->raise();
    }
    e->accept();
    QPointer<MainWidget> self(this);
    for (char c : plat::qt::windows1252Text(e->commitString())) {
        if (!self) return;
        dispatch(Event{EventKind::Char, static_cast<unsigned char>(c), 0, 0, 0, plat::ModNone});
    }
}

QVariant MainWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled: return true;
        case Qt::ImCursorRectangle: {
            // The caret's cell: a candidate window opens just below it.
            const CaretWidget* c = backend().caret.data();
            if (c && c->made && c->parentWidget() == this) return QRect(c->pos(), QSize(std::max(c->width(), 1), 31));
            return QRect(60, 60, 1, 31);
        }
        case Qt::ImCursorPosition:
        case Qt::ImAnchorPosition: return 0;
        case Qt::ImSurroundingText:
        case Qt::ImCurrentSelection: return QString();
        case Qt::ImHints: return int(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
        default: return QWidget::inputMethodQuery(query);
    }
}

void MainWidget::keyReleaseEvent(QKeyEvent* e) {
    if (e->isAutoRepeat()) return;
    int vk = virtualKey(e->key());
    if (vk) dispatch(Event{EventKind::KeyUp, vk, 0, 0, 0, keyMods(e)});
}

void MainWidget::mousePressEvent(QMouseEvent* e) {
    pressedAt = e->globalPosition().toPoint();
    if (e->button() == Qt::LeftButton) sendMouse(EventKind::LButtonDown, e);
    else if (e->button() == Qt::RightButton) sendMouse(EventKind::RButtonDown, e);
}

void MainWidget::mouseMoveEvent(QMouseEvent* e) {
    if (dragging && (e->buttons() & Qt::LeftButton)) move(e->globalPosition().toPoint() - dragOffset);
}

void MainWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) dragging = false;
    if (e->button() == Qt::LeftButton) sendMouse(EventKind::LButtonUp, e);
    else if (e->button() == Qt::RightButton) sendMouse(EventKind::RButtonUp, e);
}

void MainWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) sendMouse(EventKind::LButtonDblClk, e);
}

// A popup menu borrows the keyboard without the window losing its look:
// the sheet stays bright and keeps its caret while a menu is open.
void MainWidget::focusInEvent(QFocusEvent* e) {
    if (e->reason() != Qt::PopupFocusReason) dispatch(Event{EventKind::SetFocus});
}

void MainWidget::focusOutEvent(QFocusEvent* e) {
    if (e->reason() != Qt::PopupFocusReason) dispatch(Event{EventKind::KillFocus});
}

void MainWidget::closeEvent(QCloseEvent* e) {
    e->ignore();
    if (!closing) dispatch(Event{EventKind::Close});
}

void MainWidget::resizeEvent(QResizeEvent* e) {
    QSize s = e->size();
    int kind = isMaximized() ? plat::SizeMaximized : isMinimized() ? plat::SizeMinimized : plat::SizeRestored;
    dispatch(Event{EventKind::Size, kind, 0, fromWindow(s.width()), fromWindow(s.height())});
}

void MainWidget::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange && isMaximized())
        dispatch(Event{EventKind::Size, plat::SizeMaximized, 0, fromWindow(width()), fromWindow(height())});
    QWidget::changeEvent(e);
}

namespace plat::qt {

QRegion roundRectRegion(const QRect& r, int ellipseWidth, int ellipseHeight) {
    // Row by row, as the desktop cuts a region: the right and bottom edges
    // are outside it, and a row's span ends where the corner ellipse passes
    // the row's middle, rounded to the nearest pixel edge.
    double rx = ellipseWidth / 2.0, ry = ellipseHeight / 2.0;
    QList<QRect> rows;
    for (int row = 0; row < r.height(); ++row) {
        double mid = row + 0.5, dy = 0;
        if (mid < ry) dy = ry - mid;
        else if (mid > r.height() - ry) dy = mid - (r.height() - ry);
        int inset = 0;
        if (dy > 0 && ry > 0) {
            double t = 1 - (dy * dy) / (ry * ry);
            inset = t <= 0 ? int(rx) : int(std::lround(rx - rx * std::sqrt(t)));
        }
        if (r.width() - 2 * inset <= 0) continue;
        QRect span(r.left() + inset, r.top() + row, r.width() - 2 * inset, 1);
        // Rows of the same span make one rectangle: the straight middle of a
        // tall window is then one, not hundreds the server and every paint's
        // clipping would go through.
        if (!rows.isEmpty() && rows.last().left() == span.left() && rows.last().width() == span.width() &&
            rows.last().bottom() + 1 == span.top())
            rows.last().setBottom(span.bottom());
        else rows.append(span);
    }
    QRegion out;
    out.setRects(rows.constData(), int(rows.size()));
    return out;
}

namespace {

// A timer's repaint goes straight through the window's backing store: the
// picture's rows are copied in and that part is put on the screen. Qt's
// widget repaint around it (the dirty region's bookkeeping, a painter, the
// paint event) cost a countdown more than the rest of its tick. Not where
// the caret, a widget of its own drawn into the same store, is in the way.
bool repaintThroughStore(MainWidget* w, const QRegion& r) {
    auto& b = backend();
    QWindow* window = w->windowHandle();
    QBackingStore* store = w->backingStore();
    if (!window || !window->isExposed() || !store || store->size() != w->size() || !w->isVisible()) return false;
    if (CaretWidget* c = b.caret.data(); c && c->isVisible() && r.intersects(c->geometry())) return false;
    if (QLabel* t = w->preedit.data(); t && t->isVisible() && r.intersects(t->geometry())) return false;
    const QRegion part = withinShape(w, r);
    store->beginPaint(part);
    b.paintTarget = dynamic_cast<QImage*>(store->paintDevice());
    b.paintRegion = part;
    b.paintedTarget = false;
    dispatch(Event{EventKind::Paint});
    b.paintTarget = nullptr;
    store->endPaint();
    if (!b.paintedTarget) return false;
    store->flush(part, window);
    return true;
}

}  // namespace

// A tick's marker and title go to the server in one write, painted at once
// rather than on a posted request that would wake the event loop again.
void releaseRepaints(bool now) {
    // Also before any modal loop: no event loop may run while the helper
    // still writes into the window's backing store.
    finishPretouch();
    auto& b = backend();
    // Nor may the seconds of a countdown go on being shown by themselves:
    // what follows the box may change what they are drawn on.
    if (!now) interruptSeconds(true);
    b.gatheringRepaints = false;
    QRegion r = std::exchange(b.gatheredRepaint, QRegion());
    if (auto* w = b.main.data(); w && !r.isEmpty()) {
        if (now && !repaintThroughStore(w, r)) w->repaint(r);
        else if (!now) w->update(r);
    }
    flushX11();
}

}  // namespace plat::qt

namespace plat::qt {

namespace {

// Qt's offscreen platform makes up an 800 x 600 screen unless it is given
// screens in a configuration file; only given ones are screens to fit.
bool screensAreReal() {
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) return true;
    return backend().givenScreens;
}

// The zoom the settings ask for, per cent: none or nonsense is 100.
double askedZoom() {
    std::uint32_t percent = 0;
    if (storeReadNumber("settings/zoom", percent) != StoreStatus::Ok || percent < 25 || percent > 400) return 1.0;
    return percent / 100.0;
}

}  // namespace

double zoomFor(const QRect& area, const QSize& sheet) {
    double zoom = askedZoom();
    if (screensAreReal() && area.isValid() && sheet.width() > 0 && sheet.height() > 0) {
        // Honoured as far as the free area can show the whole sheet.
        const double fit = std::min(double(area.width()) / sheet.width(), double(area.height()) / sheet.height());
        zoom = std::min(zoom, std::floor(fit * 1000) / 1000);
    }
    return std::max(zoom, 0.25);
}

QRect workAreaNear(const QRect& r) {
    QScreen* best = nullptr;
    qint64 bestShared = -1, bestDistance = 0;
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect g = s->geometry(), shared = g & r;
        const qint64 area = shared.isEmpty() ? 0 : qint64(shared.width()) * shared.height();
        const QPoint d = g.center() - r.center();
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (area > bestShared || (area == bestShared && area == 0 && distance < bestDistance)) {
            best = s;
            bestShared = area;
            bestDistance = distance;
        }
    }
    if (!best) return r;
    return screensAreReal() ? best->availableGeometry() : best->geometry();
}

QRect keptOnScreen(const QRect& r) {
    if (!screensAreReal()) return r;
    // Whole on the screens, across two of them maybe: where it was put.
    QRegion free;
    for (QScreen* s : QGuiApplication::screens()) free += s->availableGeometry();
    if ((QRegion(r) - free).isEmpty()) return r;
    const QRect area = workAreaNear(r);
    if (!area.isValid()) return r;
    const auto place = [](int at, int length, int from, int room) {
        if (length >= room) return from;  // too large: its top-left corner shows
        return std::clamp(at, from, from + room - length);
    };
    return QRect(place(r.x(), r.width(), area.x(), area.width()), place(r.y(), r.height(), area.y(), area.height()),
                 r.width(), r.height());
}

void rescaleMainWindow() {
    auto& b = backend();
    b.rescalePosted = false;
    MainWidget* w = b.main.data();
    if (!w || !b.sheetSize.isValid()) return;
    const QRect area = workAreaNear(w->geometry());
    const double zoom = zoomFor(area, b.sheetSize);
    const double ratio = w->devicePixelRatioF();
    if (zoom == b.zoom && ratio * zoom == b.surfaceScale) return;
    interruptSeconds(true);
    b.zoom = zoom;
    b.surfaceScale = ratio * zoom;
    const QSize shown(toWindow(b.sheetSize.width()), toWindow(b.sheetSize.height()));
    // Not moved: the user may be dragging it from one screen to the other.
    // Fixed, as at its making, so the window manager offers no resizing.
    w->setFixedSize(shown);
    // Qt keeps a window's device pixels as it goes to a screen of another
    // ratio, which leaves it smaller or larger in logical pixels; and with
    // the fixed size unchanged, setting it again resizes nothing.
    if (w->size() != shown) w->resize(shown);
    applyOutline();
    placeCaret();
    rescaleSurfaces(b.surfaceScale);
    // The program makes its pictures again at the new scale.
    dispatch(Event{EventKind::ScaleChanged});
    w->update();
}

}  // namespace plat::qt

namespace plat {

bool createMainWindow(const std::string& t, int x, int y, int width, int height) {
    auto& b = backend();
    if (!b.app) return false;
    if (!b.main) b.main = new MainWidget;
    b.main->setWindowTitle(qt::toQString(t));
    b.title = t;
    b.sheetSize = QSize(width, height);
    // The zoom that shows the whole sheet on the screen it opens on, and a
    // place on that screen.
    const QRect area = qt::workAreaNear(QRect(x, y, width, height));
    b.zoom = qt::zoomFor(area, b.sheetSize);
    QScreen* screen = QGuiApplication::screenAt(area.center());
    b.surfaceScale = (screen ? screen->devicePixelRatio() : b.app->devicePixelRatio()) * b.zoom;
    const QSize shown(toWindow(width), toWindow(height));
    // Minimum and maximum alike: the window manager then knows the size is
    // fixed and offers neither resizing nor maximising.
    b.main->setFixedSize(shown);
    b.main->move(qt::keptOnScreen(QRect(QPoint(x, y), shown)).topLeft());
    // Shown with the window rather than later (caret_qt.cpp).
    qt::makeCaretWidget();
    // The native window is made now, unmapped, while the fonts are still
    // being made on their thread; showing it later only maps it.
    b.main->winId();
    // On another screen the window may have another pixel ratio and free area.
    if (QWindow* handle = b.main->windowHandle())
        QObject::connect(handle, &QWindow::screenChanged, b.main, [] {
            auto& state = backend();
            if (!std::exchange(state.rescalePosted, true))
                QMetaObject::invokeMethod(state.main, [] { qt::rescaleMainWindow(); }, Qt::QueuedConnection);
        });
    pretouchBackingStore(b.main);
    return true;
}

void destroyMainWindow() {
    finishPretouch();
    backend().touchedStore = nullptr;
    auto& b = backend();
    qt::interruptSeconds(false);
    qt::forgetSecondsWindow();
    if (b.main) {
        b.main->closing = true;
        b.main->hide();
        b.main->deleteLater();
        b.main = nullptr;
    }
}

bool mainWindowExists() { return backend().main != nullptr; }

void showMainWindow() {
    finishPretouch();
    if (auto* w = backend().main.data()) {
        w->show();
        w->activateWindow();
        w->setFocus();
        qt::armExitSave();
    }
}

namespace qt {

namespace {

// The outline cut at scale device pixels per sheet pixel: corners and holes
// as large as the scaled sheet's, at their scaled places.
QRegion cutOutline(const BackendState::Outline& o, double scale) {
    auto at = [scale](int v) { return toDevice(v, scale); };
    const int corner = at(o.corner), size = at(o.holeLeft + o.holeSize) - at(o.holeLeft);
    QRegion shape = roundRectRegion(QRect(0, 0, at(o.width), at(o.height)), corner, corner);
    for (int top : o.holeTops)
        shape -= roundRectRegion(QRect(at(o.holeLeft), at(top), size, size), size, size);
    return shape;
}

}  // namespace

// Cuts the outline last given at the window's zoom. Qt cuts a window's
// mask at its logical pixels and scales that up, so at a device pixel ratio
// above 1 the holes' and corners' edges would be stairs of whole logical
// pixels; on X11 the shape is then cut at the device's pixels directly.
void applyOutline() {
    auto& b = backend();
    auto* w = b.main.data();
    const auto& o = b.outline;
    if (!w || o.width <= 0) return;
    b.windowShape = cutOutline(o, b.zoom);
    if (w->devicePixelRatioF() != 1.0) {
        // Qt's own mask would clip the paints to its coarser shape and
        // leave device pixels at the edges unpainted.
        if (!w->mask().isEmpty()) w->clearMask();
        if (setX11Shape(w, cutOutline(o, b.surfaceScale))) return;
    }
    w->setMask(b.windowShape);
}

}  // namespace qt

void setWindowShape(int width, int height, int corner, const int* holeTops, int holeCount, int holeLeft,
                    int holeSize) {
    auto& b = backend();
    if (!b.main) return;
    b.outline = {width, height, corner, holeLeft, holeSize, std::vector<int>(holeTops, holeTops + holeCount)};
    qt::applyOutline();
}

bool windowShapeContains(int x, int y) {
    auto* w = backend().main.data();
    if (!w) return false;
    const double zoom = backend().zoom;
    // The middle of the sheet's pixel, on the zoomed window.
    const QPoint at = zoom == 1.0 ? QPoint(x, y) : QPoint(int(std::floor((x + 0.5) * zoom)), int(std::floor((y + 0.5) * zoom)));
    const QRegion& shape = backend().windowShape;
    return shape.isEmpty() || shape.contains(at);
}

void setTitle(const std::string& t) {
    auto& b = backend();
    qt::interruptSeconds(true);
    b.title = t;
    if (!b.main) return;
    if (qt::setX11Title(b.main, b.title)) {
        b.titleBypassedQt = true;
        return;
    }
    // Qt skips a title equal to the one it last set, which is stale once the
    // title went around it.
    if (std::exchange(b.titleBypassedQt, false)) b.main->setWindowTitle(QString());
    b.main->setWindowTitle(qt::toQString(b.title));
}

std::string title() { return backend().title; }

std::uint64_t invalidatedPixels() { return backend().invalidatedPixels; }

void invalidate(const Rect& r) {
    if (r.right > r.left && r.bottom > r.top)
        backend().invalidatedPixels +=
            static_cast<std::uint64_t>(r.right - r.left) * static_cast<std::uint64_t>(r.bottom - r.top);
    auto& b = backend();
    QRect rect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
    if (b.zoom != 1.0) {
        // Every window pixel the zoomed rectangle touches.
        rect = QRect(QPoint(int(std::floor(r.left * b.zoom)), int(std::floor(r.top * b.zoom))),
                     QPoint(int(std::ceil(r.right * b.zoom)) - 1, int(std::ceil(r.bottom * b.zoom)) - 1));
    }
    if (b.gatheringRepaints) b.gatheredRepaint += rect;
    else if (auto* w = b.main.data()) w->update(rect);
}

namespace {

// A fresh backing store's memory costs a page fault per 4 KiB on first
// touch, 565 of them for the sheet; on virtual machines these made up most
// of the first paint. A store made later than the window's (a resize) is
// touched here, in one go.
void populateOnce(QImage& img) {
    finishPretouch();
    uchar* bits = img.bits();
    if (bits == std::exchange(backend().touchedStore, bits)) return;
    touchPages(bits, std::size_t(img.sizeInBytes()));
}

// Copies the picture's rows into plain memory of the same pixel size: the
// window's backing store. False where it is no such memory.
bool copyRowsInto(QImage* dst, const QImage& src, double srcScale, const QRegion& region, const QRect& page) {
    const auto opaque32 = [](QImage::Format f) {
        return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32_Premultiplied || f == QImage::Format_ARGB32;
    };
    if (!dst || !dst->isDetached() || !opaque32(dst->format()) || src.format() != QImage::Format_RGB32)
        return false;
    // The window's device pixels must be the picture's: its ratio times the
    // zoom is the picture's scale.
    const double ratio = dst->devicePixelRatio();
    if (ratio * backend().zoom != srcScale) return false;
    populateOnce(*dst);
    const auto device = [ratio](const QRect& r) {
        if (ratio == 1.0) return r;
        const int left = int(std::floor(r.left() * ratio)), top = int(std::floor(r.top() * ratio));
        return QRect(QPoint(left, top), QPoint(int(std::ceil((r.right() + 1) * ratio)) - 1,
                                                int(std::ceil((r.bottom() + 1) * ratio)) - 1));
    };
    const QRect devicePage(0, 0, plat::qt::toDevice(page.width(), srcScale), plat::qt::toDevice(page.height(), srcScale));
    const QRect bounds = dst->rect() & src.rect() & devicePage;
    uchar* to = dst->bits();
    const uchar* from = src.constBits();
    const qsizetype toStride = dst->bytesPerLine(), fromStride = src.bytesPerLine();
    for (const QRect& r : region) {
        const QRect part = device(r) & bounds;
        if (part.isEmpty()) continue;
        const std::size_t bytes = std::size_t(part.width()) * 4;
        for (int y = part.top(); y <= part.bottom(); ++y)
            std::memcpy(to + y * toStride + part.left() * 4, from + y * fromStride + part.left() * 4, bytes);
    }
    return true;
}

// Copies the picture's rows straight into the window's backing store where
// the painter draws into plain memory of the same pixel size without any
// transformation. Through QPainter, the window's shape makes the clip a
// region of many rectangles: drawn through it whole, the raster engine
// blends span by span on helper threads with a 1.3 MB buffer; drawn a
// rectangle at a time, the clip changes cost more than the copying.
bool copyIntoBackingStore(QPainter& p, const QImage& src, double srcScale, const QRegion& region, const QRect& page) {
    QPaintEngine* engine = p.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) return false;
    // Nothing but the window's own device pixel ratio between the two.
    const QTransform t = p.deviceTransform();
    auto* dst = dynamic_cast<QImage*>(engine->paintDevice());
    if (!dst || t.type() > QTransform::TxScale || t.dx() != 0 || t.dy() != 0 || t.m11() != dst->devicePixelRatio() ||
        t.m22() != dst->devicePixelRatio())
        return false;
    return copyRowsInto(dst, src, srcScale, region, page);
}

}  // namespace

void paintFrom(const Surface* s, int width, int height) {
    auto& b = backend();
    if ((!b.paintPainter && !b.paintTarget) || !s) return;
    // Only the picture on screen keeps the pixels it has not been drawn on
    // in memory: the sheet has one picture for the active window and one
    // for the inactive, and each is read whole when shown.
    if (b.shownSurface != s) {
        if (b.shownSurface) qt::releaseFilePages(qt::surfaceImage(b.shownSurface));
        b.shownSurface = s;
    }
    const QImage& img = qt::surfaceImage(s);
    const double scale = qt::surfaceScale(s);
    const QRect page(0, 0, width, height);
    if (b.paintTarget) {
        b.paintedTarget = copyRowsInto(b.paintTarget, img, scale, b.paintRegion, page);
        return;
    }
    QPainter& p = *b.paintPainter;
    if (copyIntoBackingStore(p, img, scale, b.paintRegion, page)) return;
    if (scale == 1.0 && b.zoom == 1.0) {
        for (const QRect& r : b.paintRegion) {
            const QRect part = r & page;
            if (part.isEmpty()) continue;
            p.setClipRect(part);
            p.drawImage(part.topLeft(), img, part);
        }
        p.setClipping(false);
        return;
    }
    // Where the window's device pixels are the picture's, they are copied
    // one for one, in device pixels.
    const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    if (ratio * b.zoom == scale) {
        p.save();
        p.scale(1 / ratio, 1 / ratio);
        const QRect devicePage = QRect(0, 0, qt::toDevice(width, scale), qt::toDevice(height, scale)) & img.rect();
        for (const QRect& r : b.paintRegion) {
            const int left = int(std::floor(r.left() * ratio)), top = int(std::floor(r.top() * ratio));
            const QRect part = QRect(QPoint(left, top), QPoint(int(std::ceil((r.right() + 1) * ratio)) - 1,
                                                               int(std::ceil((r.bottom() + 1) * ratio)) - 1)) &
                               devicePage;
            if (part.isEmpty()) continue;
            p.setClipRect(part);
            p.drawImage(part.topLeft(), img, part);
        }
        p.restore();
        return;
    }
    // The picture's device pixels onto the window's, which may be others.
    const QRectF onWindow(0, 0, width * b.zoom, height * b.zoom);
    const QRectF ofPicture(0, 0, qt::toDevice(width, scale), qt::toDevice(height, scale));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipRegion(b.paintRegion);
    p.drawImage(onWindow, img, ofPicture);
    p.setClipping(false);
}

void minimizeWindow() {
    if (auto* w = backend().main.data()) w->showMinimized();
}

void restoreWindow() {
    if (auto* w = backend().main.data()) {
        if (w->isMinimized() || w->isMaximized()) w->showNormal();
    }
}

bool isMinimized() {
    auto* w = backend().main.data();
    return w && w->isMinimized();
}

Point clientSize() {
    auto* w = backend().main.data();
    return w ? Point{fromWindow(w->width()), fromWindow(w->height())} : Point{};
}

void resizeClient(int width, int height) {
    auto* w = backend().main.data();
    if (!w) return;
    const int shownWidth = toWindow(width), shownHeight = toWindow(height);
    // The size asked for is kept, also below the size announced as fixed.
    w->setMinimumSize(qMin(w->minimumWidth(), shownWidth), qMin(w->minimumHeight(), shownHeight));
    w->resize(shownWidth, shownHeight);
}

void startWindowDrag() {
    auto* w = backend().main.data();
    if (!w || !w->windowHandle() || w->windowHandle()->startSystemMove()) return;
    // Without a window manager to move it, the window follows the mouse
    // itself until the button is released.
    w->dragging = true;
    w->dragOffset = w->pressedAt - w->pos();
}

void flashWindow() {
    if (auto* w = backend().main.data()) QApplication::alert(w, 1000);
}

void setForegroundWindow() {
    if (auto* w = backend().main.data()) {
        w->raise();
        w->activateWindow();
    }
}

void setCursor(Cursor c) {
    if (auto* w = backend().main.data()) w->setCursor(c == Cursor::AppStarting ? Qt::BusyCursor : Qt::ArrowCursor);
}

Cursor cursor() {
    auto* w = backend().main.data();
    return w && w->cursor().shape() == Qt::BusyCursor ? Cursor::AppStarting : Cursor::Arrow;
}

Point clientToScreen(Point p) {
    auto* w = backend().main.data();
    if (!w) return p;
    QPoint g = w->mapToGlobal(QPoint(toWindow(p.x), toWindow(p.y)));
    return {g.x(), g.y()};
}

Point screenSize() {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return {1024, 768};
    QRect g = s->virtualGeometry();
    return {g.width(), g.height()};
}

}  // namespace plat
