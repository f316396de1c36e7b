// SPDX-License-Identifier: GPL-3.0-or-later
// What the program asks of an X11 server directly, where Qt's way costs a
// wake-up per second for as long as a countdown runs, or is coarser than
// the device's pixels.
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include "platform/clock.h"
#include "platform/qt/qt_state.h"
#include "platform/qt/xcb_qt.h"
#include "platform/qt/widgets_qt.h"
#include "platform/window.h"

namespace plat::qt {

namespace {

// Asked for every second while a countdown runs, so kept per application.
xcb_connection_t* x11Connection() {
    auto* app = qGuiApp;
    auto& t = backend().x11Title;
    if (t.app != app) {
        auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        t = {};
        t.app = app;
        t.connection = x11 ? x11->connection() : nullptr;
    }
    return t.connection;
}

// The window's event mask and the title's atoms, read once per window: Qt
// sets the main window's events when it makes it and keeps them for its life.
bool learn(xcb_connection_t* c, xcb_window_t window, BackendState::X11TitleTarget& t) {
    if (t.window == window) return true;
    xcb_get_window_attributes_reply_t* attrs =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    if (!attrs) return false;
    std::uint32_t mask = attrs->your_event_mask;
    std::free(attrs);
    xcb_atom_t name = internAtom(c, "_NET_WM_NAME"), utf8 = internAtom(c, "UTF8_STRING");
    if (name == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) return false;
    t.window = window;
    t.eventMask = mask;
    t.netWmName = name;
    t.utf8String = utf8;
    return true;
}

bool isAscii(const std::string& s) {
    return std::none_of(s.begin(), s.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; });
}

// The title's two properties in one request batch, with the program's
// interest in property changes switched off around them, so that nothing
// comes back; the caller flushes.
void sendTitleProperties(xcb_connection_t* c, const BackendState::X11TitleTarget& t, const char* utf8,
                         std::uint32_t utf8Size, const char* latin1, std::uint32_t latin1Size) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, t.window, t.netWmName, t.utf8String, 8, utf8Size, utf8);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, t.window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, latin1Size,
                        latin1);
}

std::uint32_t quietMask(const BackendState::X11TitleTarget& t) {
    return t.eventMask & ~std::uint32_t(XCB_EVENT_MASK_PROPERTY_CHANGE);
}

void sendTitle(xcb_connection_t* c, const BackendState::X11TitleTarget& t, const char* utf8, std::uint32_t utf8Size,
               const char* latin1, std::uint32_t latin1Size) {
    std::uint32_t quiet = quietMask(t);
    xcb_change_window_attributes(c, t.window, XCB_CW_EVENT_MASK, &quiet);
    sendTitleProperties(c, t, utf8, utf8Size, latin1, latin1Size);
    xcb_change_window_attributes(c, t.window, XCB_CW_EVENT_MASK, &t.eventMask);
}

}  // namespace

// Qt's window title writes its two properties in two flushes, and the server
// tells the program of each change; a countdown changes the title every
// second, so that was four wake-ups a second on top of the tick. Here both
// properties go in one request batch, with the program's interest in
// property changes switched off around them, so nothing comes back. Qt's
// own idea of the title goes stale, so once used, this is the only way the
// title is set.
bool setX11Title(QWidget* w, const std::string& title) {
    xcb_connection_t* c = x11Connection();
    auto& target = backend().x11Title;
    if (!c || !w || !w->testAttribute(Qt::WA_WState_Created)) return false;
    auto window = static_cast<xcb_window_t>(w->winId());
    if (!learn(c, window, target)) return false;
    // WM_NAME is Latin-1 by definition; window managers read the UTF-8 name.
    // The countdown's titles are plain ASCII, the same bytes in both.
    QByteArray utf8, latin1;
    if (!isAscii(title)) {
        QString q = toQString(title);
        utf8 = q.toUtf8();
        latin1 = q.toLatin1();
    } else {
        utf8 = latin1 = QByteArray::fromRawData(title.data(), static_cast<qsizetype>(title.size()));
    }
    sendTitle(c, target, utf8.constData(), static_cast<std::uint32_t>(utf8.size()), latin1.constData(),
              static_cast<std::uint32_t>(latin1.size()));
    // A timer's repaint follows and takes the title along in its write.
    if (!backend().gatheringRepaints) xcb_flush(c);
    return true;
}

bool setX11Shape(QWidget* w, const QRegion& devicePixels) {
    xcb_connection_t* c = x11Connection();
    if (!c || !w || !w->testAttribute(Qt::WA_WState_Created)) return false;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (!shape || !shape->present) return false;
    std::vector<xcb_rectangle_t> rects;
    rects.reserve(std::size_t(devicePixels.rectCount()));
    for (const QRect& r : devicePixels)
        rects.push_back({static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()),
                         static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(r.height())});
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
                         static_cast<xcb_window_t>(w->winId()), 0, 0, static_cast<std::uint32_t>(rects.size()),
                         rects.data());
    xcb_flush(c);
    return true;
}

void flushX11() {
    if (xcb_connection_t* c = x11Connection()) xcb_flush(c);
}

void cancelSystemMove(QWidget* w) {
    xcb_connection_t* c = x11Connection();
    if (!c || !w || !w->testAttribute(Qt::WA_WState_Created)) return;
    xcb_atom_t moveResize = internAtom(c, "_NET_WM_MOVERESIZE");
    if (moveResize == XCB_ATOM_NONE) return;
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = static_cast<xcb_window_t>(w->winId());
    m.type = moveResize;
    const QPoint at = QCursor::pos();
    m.data.data32[0] = static_cast<std::uint32_t>(at.x());
    m.data.data32[1] = static_cast<std::uint32_t>(at.y());
    m.data.data32[2] = 11;  // _NET_WM_MOVERESIZE_CANCEL
    m.data.data32[3] = 1;   // the left button
    m.data.data32[4] = 1;   // asked by an application
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
    xcb_flush(c);
}

// Qt has no flag for it. Written before the window is mapped, where the
// window manager reads it; Qt keeps what it finds there when it adds its own.
void keepOutOfTaskBar(QWidget* w) {
    xcb_connection_t* c = x11Connection();
    if (!c || !w || !w->testAttribute(Qt::WA_WState_Created)) return;
    xcb_atom_t state = internAtom(c, "_NET_WM_STATE");
    xcb_atom_t skip[] = {internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR"), internAtom(c, "_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE || skip[0] == XCB_ATOM_NONE || skip[1] == XCB_ATOM_NONE) return;
    xcb_change_property(c, XCB_PROP_MODE_APPEND, static_cast<xcb_window_t>(w->winId()), state, XCB_ATOM_ATOM, 32, 2,
                        skip);
}

// The seconds of a countdown between two whole minutes, shown by a thread of
// their own on Qt's connection (libxcb is safe to use from several threads):
// waking a small thread costs a fraction of a turn of Qt's event loop. The
// thread holds the lock while it talks to the server, so once the UI thread
// holds it, the show can be ended between two of its requests' batches.
struct SecondsCarrier {
    std::mutex lock;
    std::condition_variable wake;
    std::thread* thread = nullptr;  // started with the first show, never ended
    bool active = false;
    bool latePending = false;  // the thread called the timer late; the call is on its way
    unsigned generation = 0;  // counts the shows and their ends
    // What the show draws, set while none runs.
    xcb_connection_t* connection = nullptr;
    BackendState::X11TitleTarget window;  // the main window, as setX11Title learnt it
    std::string titles[plat::SecondsShow::TitleCount];
    // Each second's title and marker phase, from firstSecond on.
    std::uint8_t titleOf[plat::SecondsShow::MaxSeconds] = {};
    std::uint8_t markerPhaseOf[plat::SecondsShow::MaxSeconds] = {};
    xcb_pixmap_t pixmap = 0;  // the marker's two phases on the server, or 0
    xcb_gcontext_t gc = 0;
    bool showMarker = false;
    int markerX = 0, markerY = 0, markerWidth = 0, markerHeight = 0;
    int timerId = 0;
    std::int64_t startedMs = 0;
    int firstSecond = 0, endSecond = 0;
    // The marker's copy on the server: kept for the window and the picture it
    // was made from, and freed with the window.
    xcb_window_t markerWindow = 0;
    const plat::Surface* markerSource = nullptr;
    // While seconds are shown the main window hears of no property changes:
    // a window manager answers each new title by writing its own two
    // properties (the visible name and icon name), which would wake the
    // program twice a second. UI thread only.
    xcb_window_t deafWindow = 0;
    std::uint32_t fullMask = 0;
    xcb_atom_t wmState = XCB_ATOM_NONE;
    // An event's arrival ended the show: it may go on while that event waits
    // for the clipboard, as long as the program has drawn and titled nothing
    // since (the pixels it had invalidated and its title, then).
    bool resumable = false;
    std::uint64_t drawnAt = 0;
    std::string titleAt;
};

namespace {

SecondsCarrier& carrier() {
    // Never destroyed: its thread may still wait on it while the program ends.
    auto*& c = backend().seconds;
    if (!c) c = new SecondsCarrier;
    return *c;
}

// Called with the lock held.
void showSecond(SecondsCarrier& k, int second) {
    xcb_connection_t* c = k.connection;
    // The countdown's titles are ASCII: the same bytes in both properties.
    const int at = second - k.firstSecond;
    const std::string& title = k.titles[k.titleOf[at]];
    const auto length = static_cast<std::uint32_t>(title.size());
    sendTitleProperties(c, k.window, title.data(), length, title.data(), length);
    if (k.showMarker) {
        int phase = k.markerPhaseOf[at];
        xcb_copy_area(c, k.pixmap, k.window.window, k.gc, 0, static_cast<std::int16_t>(k.markerHeight * phase),
                      static_cast<std::int16_t>(k.markerX), static_cast<std::int16_t>(k.markerY),
                      static_cast<std::uint16_t>(k.markerWidth), static_cast<std::uint16_t>(k.markerHeight));
    }
    xcb_flush(c);
}

// The window manager may have minimised or restored the window while the
// program was not listening; Qt learns it here, before anything asks.
void catchUpMinimised(SecondsCarrier& k, xcb_connection_t* c, xcb_window_t window) {
    QWidget* w = backend().main.data();
    if (!w || !w->testAttribute(Qt::WA_WState_Created) || static_cast<xcb_window_t>(w->winId()) != window) return;
    if (k.wmState == XCB_ATOM_NONE) k.wmState = internAtom(c, "WM_STATE");
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, k.wmState, k.wmState, 0, 2), nullptr);
    if (!r) return;
    // ICCCM: the first word is the state; 3 is iconic.
    bool iconic = xcb_get_property_value_length(r) >= 4 && *static_cast<std::uint32_t*>(xcb_get_property_value(r)) == 3;
    std::free(r);
    if (iconic == w->isMinimized()) return;
    w->setWindowState(iconic ? (w->windowState() | Qt::WindowMinimized) : (w->windowState() & ~Qt::WindowMinimized));
}

// Ends the deafness of the show's window. UI thread.
void hearPropertiesAgain(SecondsCarrier& k) {
    xcb_window_t window = std::exchange(k.deafWindow, 0);
    xcb_connection_t* c = x11Connection();
    if (!window || !c) return;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &k.fullMask);
    catchUpMinimised(k, c, window);
}

// The show's minute has run out by the clock and its timer has not fired:
// the machine slept, and the timer, which counts only waking time, is late.
void timerIsLate(unsigned generation) {
    auto& k = carrier();
    {
        std::lock_guard<std::mutex> hold(k.lock);
        if (k.generation != generation) return;  // the timer came meanwhile
        ++k.generation;
        k.active = false;
        k.latePending = false;
        k.resumable = false;
    }
    hearPropertiesAgain(k);
    QTimer* timer = runningTimer(k.timerId);
    if (!timer) return;
    timer->stop();
    fireTimer(k.timerId);
}

void carrySecondsThread() {
    auto& k = carrier();
    std::unique_lock<std::mutex> hold(k.lock);
    for (;;) {
        k.wake.wait(hold, [&] { return k.active; });
        const unsigned generation = k.generation;
        int second = k.firstSecond;
        while (k.active && k.generation == generation) {
            std::int64_t now = plat::liveMonotonicMs();
            // Past the end the timer is given half a second before the
            // thread calls it late.
            std::int64_t due = k.startedMs + std::int64_t(second) * 1000 + (second >= k.endSecond ? 500 : 0);
            if (now < due) {
                // Waits of at most a second, so that a sleep of the machine
                // is noticed soon after it wakes.
                k.wake.wait_for(hold, std::chrono::milliseconds(std::min<std::int64_t>(due - now, 1000)));
                continue;
            }
            second = std::max<std::int64_t>(second, (now - k.startedMs) / 1000);
            if (second >= k.endSecond) {
                k.active = false;
                k.latePending = true;
                if (auto* app = QCoreApplication::instance())
                    QMetaObject::invokeMethod(app, [generation] { timerIsLate(generation); }, Qt::QueuedConnection);
                break;
            }
            showSecond(k, second);
            ++second;
        }
    }
}

// The window's visual keeps 8-bit red, green and blue in 32-bit pixels the
// way the program's pictures do, so the marker goes to the server as it is.
bool picturesFit(xcb_connection_t* c, xcb_window_t window, std::uint8_t& depth) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
    xcb_get_window_attributes_reply_t* attrs =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    if (!attrs) return false;
    xcb_visualid_t visual = attrs->visual;
    std::free(attrs);
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen))
        for (auto d = xcb_screen_allowed_depths_iterator(screen.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id != visual) continue;
                if (v.data->_class != XCB_VISUAL_CLASS_TRUE_COLOR || v.data->red_mask != 0xff0000 ||
                    v.data->green_mask != 0xff00 || v.data->blue_mask != 0xff)
                    return false;
                depth = d.data->depth;
                for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
                    if (f.data->depth == depth) return f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
                return false;
            }
    return false;
}

// Puts the marker's two phases on the server once for the window.
bool keepMarker(SecondsCarrier& k, xcb_connection_t* c, xcb_window_t window, const plat::Surface* marker) {
    if (k.markerWindow == window && k.markerSource == marker) return k.pixmap != 0;
    forgetSecondsWindow();
    // A window whose pixels do not fit is asked once, not every minute.
    k.markerWindow = window;
    k.markerSource = marker;
    const QImage& image = surfaceImage(marker);
    std::uint8_t depth = 0;
    if (image.format() != QImage::Format_RGB32 || image.isNull() || !picturesFit(c, window, depth)) return false;
    k.pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, depth, k.pixmap, window, static_cast<std::uint16_t>(image.width()),
                      static_cast<std::uint16_t>(image.height()));
    // Copies between drawables would otherwise send an event back each time.
    k.gc = xcb_generate_id(c);
    std::uint32_t noExposures = 0;
    xcb_create_gc(c, k.gc, k.pixmap, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    // RGB32 rows are whole 32-bit pixels, as the server's format pads them.
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, k.pixmap, k.gc, static_cast<std::uint16_t>(image.width()),
                  static_cast<std::uint16_t>(image.height()), 0, 0, 0, depth,
                  static_cast<std::uint32_t>(image.sizeInBytes()), image.constBits());
    return true;
}

}  // namespace

void interruptSeconds(bool resumeTicks) {
    auto& k = carrier();
    int timerId = 0, endSecond = 0;
    std::int64_t startedMs = 0;
    bool wasActive = false, late = false;
    {
        std::lock_guard<std::mutex> hold(k.lock);
        // A late timer's call from the thread may be on its way: it is for a
        // show that is over now, and it is answered here instead.
        ++k.generation;
        wasActive = std::exchange(k.active, false);
        late = std::exchange(k.latePending, false);
        if (wasActive && resumeTicks) {
            k.resumable = true;
            k.drawnAt = backend().invalidatedPixels;
            k.titleAt = backend().title;
        } else if (!resumeTicks) {
            k.resumable = false;
        }
        timerId = k.timerId;
        startedMs = k.startedMs;
        endSecond = k.endSecond;
    }
    if (wasActive) k.wake.notify_one();
    hearPropertiesAgain(k);
    if (!resumeTicks || (!wasActive && !late)) return;
    QTimer* timer = runningTimer(timerId);
    if (!timer) return;
    // The minute's tick is due already when the show ran out or its end
    // has passed; otherwise the ticks go on at the run's next second.
    std::int64_t gone = plat::liveMonotonicMs() - startedMs;
    bool minuteDue = late || gone >= std::int64_t(endSecond) * 1000;
    timer->start(minuteDue ? 1 : static_cast<int>(std::clamp<std::int64_t>(1000 - gone % 1000, 1, 1000)));
}

void interruptSecondsOfTimer(int id) {
    auto& k = carrier();
    bool ours = false;
    {
        std::lock_guard<std::mutex> hold(k.lock);
        ours = (k.active || k.latePending || k.resumable) && k.timerId == id;
    }
    if (ours) interruptSeconds(false);
}

void resumeSeconds() {
    auto& k = carrier();
    auto& b = backend();
    QWidget* w = b.main.data();
    if (!w || !w->isVisible() || b.dispatchDepth > 1 || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget())
        return;
    {
        std::lock_guard<std::mutex> hold(k.lock);
        if (!k.resumable || k.active || k.latePending || k.drawnAt != b.invalidatedPixels || k.titleAt != b.title ||
            !runningTimer(k.timerId))
            return;
        k.resumable = false;
        k.active = true;
        ++k.generation;
    }
    k.wake.notify_one();
}

void forgetSecondsWindow() {
    auto& k = carrier();
    xcb_connection_t* c = x11Connection();
    if (c && k.pixmap) {
        xcb_free_gc(c, k.gc);
        xcb_free_pixmap(c, k.pixmap);
    }
    k.pixmap = 0;
    k.gc = 0;
    k.resumable = false;
    k.markerWindow = 0;
    k.markerSource = nullptr;
}

}  // namespace plat::qt

namespace plat {

namespace {

// The show names a title and a phase of the marker for each of its seconds.
bool showable(const SecondsShow& show) {
    int count = show.endSecond - show.firstSecond;
    if (show.firstSecond < 0 || count <= 0 || count > SecondsShow::MaxSeconds) return false;
    for (int i = 0; i < count; ++i)
        if (show.titleOf[i] >= SecondsShow::TitleCount || show.markerPhaseOf[i] > 1) return false;
    return true;
}

}  // namespace

bool carrySeconds(const SecondsShow& show) {
    using namespace qt;
    auto& b = backend();
    auto& k = carrier();
    xcb_connection_t* c = x11Connection();
    QWidget* w = b.main.data();
    if (!c || !w || monotonicHeld() || !showable(show)) return false;
    // A tick inside another event's box: that event goes on when the box
    // closes, and may change what the seconds would be drawn on.
    if (b.dispatchDepth > 1) return false;
    if (!w->testAttribute(Qt::WA_WState_Created) || !w->isVisible() || w->devicePixelRatio() != 1) return false;
    // It copies the marker's pixels one to one: only on an unzoomed sheet at scale 1.
    if (b.zoom != 1.0 || (show.marker && surfaceScale(show.marker) != 1.0)) return false;
    // A box of any kind: what runs once it closes may change what the
    // seconds would be drawn on.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
    if (!std::all_of(std::begin(show.titles), std::end(show.titles), isAscii)) return false;
    QTimer* timer = runningTimer(show.timerId);
    if (!timer) return false;
    auto window = static_cast<xcb_window_t>(w->winId());
    auto& target = b.x11Title;
    if (!learn(c, window, target)) return false;
    interruptSeconds(false);
    bool marker = show.marker && keepMarker(k, c, window, show.marker);
    if (show.marker && !marker) return false;
    // Deaf to property changes until the show ends: the thread's titles
    // would come back as the window manager's echoes of them.
    std::uint32_t quiet = quietMask(target);
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &quiet);
    k.deafWindow = window;
    k.fullMask = target.eventMask;
    {
        std::lock_guard<std::mutex> hold(k.lock);
        k.connection = c;
        k.window = target;
        std::copy(std::begin(show.titles), std::end(show.titles), k.titles);
        std::copy(std::begin(show.titleOf), std::end(show.titleOf), k.titleOf);
        std::copy(std::begin(show.markerPhaseOf), std::end(show.markerPhaseOf), k.markerPhaseOf);
        k.showMarker = marker;
        k.markerX = show.markerX;
        k.markerY = show.markerY;
        k.markerWidth = show.markerWidth;
        k.markerHeight = show.markerHeight;
        k.timerId = show.timerId;
        k.startedMs = show.startedMs;
        k.firstSecond = show.firstSecond;
        k.endSecond = show.endSecond;
        k.active = true;
        ++k.generation;
        if (!k.thread) k.thread = new std::thread(carrySecondsThread);
    }
    k.wake.notify_one();
    // What the marker's copy and the title need reaches the server first.
    xcb_flush(c);
    std::int64_t due = show.startedMs + std::int64_t(show.endSecond) * 1000 - plat::liveMonotonicMs();
    timer->start(static_cast<int>(std::clamp<std::int64_t>(due, 1, 3600 * 1000)));
    return true;
}

}  // namespace plat
