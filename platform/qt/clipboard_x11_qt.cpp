// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the program holding the X11 clipboard answers at all, asked with
// a wait of the program's own. Qt's own read waits five seconds for each of
// its requests to an owner that never answers, three requests in a row, and
// the window takes no input meanwhile.
//
// While it waits, the window goes on repainting: Qt's events are handled,
// but not the user's input (Qt keeps keys and clicks queued, in order, for
// after the paste), nor timers or sockets, and anything else that would
// reach the program (a change of focus, a call from a worker) is held back
// by dispatch until the paste is over. A countdown's title and marker go on
// by the thread that shows its seconds. The program itself thus never runs
// in the middle of a paste. Carrying the paste on asynchronously instead
// would leave the program free to change the sheet, open a box or paste
// again before the text arrives, and every path into the paste would have
// to hold the user's input back itself.
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>

#include "platform/clock.h"
#include "platform/qt/qt_state.h"
#include "platform/qt/xcb_qt.h"

namespace plat::qt {

namespace {

// A connection of its own, so that waiting for the owner's answer takes no
// event from Qt's; kept for the process, with a window to receive answers.
using Asker = BackendState::ClipboardAsker;

Asker* asker() {
    Asker& a = backend().clipboardAsker;
    if (a.c && !xcb_connection_has_error(a.c)) return &a;
    if (a.c) xcb_disconnect(a.c);
    a = {};
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return nullptr;
    }
    a.c = c;
    a.window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, a.window, it.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      it.data->root_visual, 0, nullptr);
    a.clipboard = internAtom(c, "CLIPBOARD");
    a.targets = internAtom(c, "TARGETS");
    a.property = internAtom(c, "KLEMMORA_CLIPBOARD_PROBE");
    return &a;
}

// How long the wait for the owner goes without handling the window's events.
constexpr int RepaintSliceMs = 10;

bool answered(xcb_generic_event_t* e, const Asker& a) {
    if ((e->response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
    auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
    return n->requestor == a.window && n->selection == a.clipboard;
}

}  // namespace

bool clipboardOwnerAnswers(int timeoutMs) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    // The program's own text is read without asking the server.
    if (QClipboard* cb = QGuiApplication::clipboard(); !cb || cb->ownsClipboard()) return true;
    Asker* a = asker();
    if (!a || a->clipboard == XCB_ATOM_NONE || a->targets == XCB_ATOM_NONE || a->property == XCB_ATOM_NONE) return true;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(a->c, xcb_get_selection_owner(a->c, a->clipboard), nullptr);
    const bool held = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    if (!held) return true;  // nothing to wait for: the clipboard is empty
    // An answer to an earlier question that came too late is not this one's.
    while (xcb_generic_event_t* e = xcb_poll_for_event(a->c)) std::free(e);
    xcb_convert_selection(a->c, a->window, a->clipboard, a->targets, a->property, XCB_CURRENT_TIME);
    xcb_flush(a->c);
    const std::int64_t until = monotonicMs() + timeoutMs;
    bool yes = false;
    auto& b = backend();
    const bool holding = std::exchange(b.holdingEvents, true);
    // Nothing has been drawn for the paste yet: the countdown's seconds,
    // which its key's arrival stopped, go on meanwhile.
    if (!holding) resumeSeconds();
    while (!yes) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(a->c)) {
            yes = yes || answered(e, *a);
            std::free(e);
        }
        const std::int64_t left = until - monotonicMs();
        if (yes || left <= 0 || xcb_connection_has_error(a->c)) break;
        // Short slices, so that an exposed window is repainted at once.
        pollfd p{xcb_get_file_descriptor(a->c), POLLIN, 0};
        poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, RepaintSliceMs)));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                        QEventLoop::X11ExcludeTimers);
    }
    if (!holding) interruptSeconds(true);
    b.holdingEvents = holding;
    // The event that pastes runs what was held when it ends; a paste from
    // outside any event leaves it to the event loop.
    if (!holding && !b.held.empty()) QMetaObject::invokeMethod(qApp, [] { runHeld(); }, Qt::QueuedConnection);
    if (yes) {
        xcb_delete_property(a->c, a->window, a->property);
        xcb_flush(a->c);
    }
    return yes;
}

}  // namespace plat::qt
