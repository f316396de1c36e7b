// What the program asks of an X11 server directly, where Qt's way costs a
// wake-up per second for as long as a countdown runs.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include "platform/qt/qt_state.h"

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

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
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
    if (std::any_of(title.begin(), title.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; })) {
        QString q = toQString(title);
        utf8 = q.toUtf8();
        latin1 = q.toLatin1();
    } else {
        utf8 = latin1 = QByteArray::fromRawData(title.data(), static_cast<qsizetype>(title.size()));
    }
    std::uint32_t quiet = target.eventMask & ~std::uint32_t(XCB_EVENT_MASK_PROPERTY_CHANGE);
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &quiet);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, target.netWmName, target.utf8String, 8,
                        static_cast<std::uint32_t>(utf8.size()), utf8.constData());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(latin1.size()), latin1.constData());
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &target.eventMask);
    // A timer's repaint follows and takes the title along in its write.
    if (!backend().gatheringRepaints) xcb_flush(c);
    return true;
}

void flushX11() {
    if (xcb_connection_t* c = x11Connection()) xcb_flush(c);
}

}  // namespace plat::qt
