// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/x11/observer.h"

#include <xcb/shape.h>

#include <QApplication>
#include <QProcess>
#include <cstdlib>
#include <cstring>

#include "app/core/dispatch.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/qt/qt_state.h"
#include "platform/qt/widgets_qt.h"
#include "platform/window.h"

namespace {

// Watches and prods windows through an X connection of its own, apart from Qt's, so that tests see
// what the server holds and not what Qt believes. Most queries send a request, wait for its reply
// and turn a missing reply into an empty or marker value; replies are malloc'd by xcb and freed
// through Reply. The fixture starts the program on the real display and keeps the main window's id
// for these queries. Because the program runs in this same process, waits must go through runFor
// or runUntil, which keep its events moving.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The length is counted in 32-bit units, so 256 reads at most 1024 bytes; a longer value is cut
// there. Nothing is deleted, and a property of whatever type is accepted.
Reply<xcb_get_property_reply_t> getProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, std::uint32_t words) {
    return Reply<xcb_get_property_reply_t>(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, words), nullptr));
}

std::string bytesOf(xcb_get_property_reply_t* r) {
    return std::string(static_cast<const char*>(xcb_get_property_value(r)),
                       static_cast<std::size_t>(xcb_get_property_value_length(r)));
}

// A request to the window manager about a window, sent to the root as the
// window manager standards have it.
void askWindowManager(xcb_connection_t* c, xcb_window_t root, xcb_window_t w, xcb_atom_t type, std::uint32_t first,
                      std::uint32_t second = 0) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = w;
    m.type = type;
    m.data.data32[0] = first;
    m.data.data32[1] = second;
    // The two masks pick out the clients that manage the root's children, which is how the window
    // manager gets the message.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
    // No reply is awaited here, so without the flush the request could stay in xcb's buffer.
    xcb_flush(c);
}

// A round trip: everything sent before it has reached the server.
void sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

}  // namespace

// The display comes from DISPLAY. xcb_connect returns an object even when it fails, so ok() must
// ask for the connection's error and must hold before the other calls are used.
Observer::Observer() : c_(xcb_connect(nullptr, nullptr)) {}

Observer::~Observer() {
    if (c_) xcb_disconnect(c_);
}

bool Observer::ok() const { return c_ && !xcb_connection_has_error(c_); }

xcb_window_t Observer::root() const { return xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root; }

// The 0 asks the server to create an atom it does not know yet, so NONE means that the request
// failed and not that the name is new.
xcb_atom_t Observer::atom(const char* name) {
    Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::string Observer::atomName(xcb_atom_t a) {
    Reply<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, a), nullptr));
    return r ? std::string(xcb_get_atom_name_name(r.get()), xcb_get_atom_name_name_length(r.get())) : "";
}

std::string Observer::property(xcb_window_t w, xcb_atom_t prop) {
    auto r = getProperty(c_, w, prop, 256);
    return r ? bytesOf(r.get()) : "<none>";
}

std::string Observer::text(xcb_window_t w, const char* prop) {
    auto r = getProperty(c_, w, atom(prop), 256);
    return r && r->format == 8 ? bytesOf(r.get()) : "";
}

std::vector<std::uint32_t> Observer::words(xcb_window_t w, const char* prop) {
    auto r = getProperty(c_, w, atom(prop), 64);
    if (!r || r->format != 32) return {};
    auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    // The length is in bytes: a property of two atoms has 8, which makes 2 words.
    return {v, v + xcb_get_property_value_length(r.get()) / 4};
}

std::vector<std::string> Observer::atoms(xcb_window_t w, const char* prop) {
    std::vector<std::string> names;
    for (std::uint32_t a : words(w, prop)) names.push_back(atomName(a));
    return names;
}

// The events selected on the window by all clients together, not just by this connection.
std::uint32_t Observer::allEventMasks(xcb_window_t w) {
    Reply<xcb_get_window_attributes_reply_t> r(
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr));
    return r ? r->all_event_masks : 0;
}

// The bytes come as the server lays them out, so their number per pixel and per row depends on the
// depth. A refused request, such as for an unmapped window, gives an empty vector.
std::vector<std::uint8_t> Observer::pixels(xcb_window_t w, int x, int y, int width, int height) {
    Reply<xcb_get_image_reply_t> r(xcb_get_image_reply(
        c_,
        xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, w, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~0u),
        nullptr));
    if (!r) return {};
    const std::uint8_t* d = xcb_get_image_data(r.get());
    return {d, d + xcb_get_image_data_length(r.get())};
}

// Reads from the root and not from the window, so the result is what the screen shows at that
// point, even where another window lies on top. The point is given in the window's own
// coordinates.
long Observer::screenPixel(xcb_window_t w, int x, int y) {
    Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
        c_, xcb_translate_coordinates(c_, w, root(), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)),
        nullptr));
    if (!at) return -1;
    Reply<xcb_get_image_reply_t> img(xcb_get_image_reply(
        c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root(), at->dst_x, at->dst_y, 1, 1, ~0u), nullptr));
    if (!img || xcb_get_image_data_length(img.get()) < 4) return -1;
    std::uint32_t v;
    std::memcpy(&v, xcb_get_image_data(img.get()), 4);
    // Drops the top byte, so 0xff102030 becomes 0x102030; a colour is thus never negative and
    // cannot be mistaken for the -1 of a failure.
    return v & 0xffffff;
}

// A window without a shape of its own reports a single rectangle covering all of it.
std::vector<xcb_rectangle_t> Observer::shape(xcb_window_t w) {
    Reply<xcb_shape_get_rectangles_reply_t> r(
        xcb_shape_get_rectangles_reply(c_, xcb_shape_get_rectangles(c_, w, XCB_SHAPE_SK_BOUNDING), nullptr));
    if (!r) return {};
    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(r.get());
    return {rects, rects + xcb_shape_get_rectangles_rectangles_length(r.get())};
}

xcb_window_t Observer::parent(xcb_window_t w) {
    Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
    return r ? r->parent : 0;
}

// The server lists them in stacking order, the bottommost first.
std::vector<xcb_window_t> Observer::children(xcb_window_t w) {
    Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
    if (!r) return {};
    auto* c = xcb_query_tree_children(r.get());
    return {c, c + xcb_query_tree_children_length(r.get())};
}

// Adds the window itself before its children and does not clear out first, so results of several
// calls can be gathered.
void Observer::descendants(xcb_window_t w, std::vector<xcb_window_t>& out) {
    out.push_back(w);
    for (xcb_window_t c : children(w)) descendants(c, out);
}

Observer::Geometry Observer::geometry(xcb_window_t w) {
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
    // A window's own x and y are relative to its parent, which may be a window manager's frame, so
    // its origin is translated to the root.
    Reply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root(), 0, 0), nullptr));
    if (!g || !t) return {};
    return {t->dst_x, t->dst_y, g->width, g->height};
}

// The first word is the state: 1 is normal, 3 iconic. -1 means that the property is absent or
// could not be read.
int Observer::wmState(xcb_window_t w) {
    auto v = words(w, "WM_STATE");
    return v.empty() ? -1 : static_cast<int>(v[0]);
}

// X has no query for a grab, so this tries one: it fails while another client holds the pointer.
// The grab is given back at once, and ungrabbing does nothing if it was never obtained. No reply
// also counts as grabbed.
bool Observer::pointerGrabbed() {
    Reply<xcb_grab_pointer_reply_t> r(xcb_grab_pointer_reply(
        c_,
        xcb_grab_pointer(c_, 0, root(), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                         XCB_CURRENT_TIME),
        nullptr));
    xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
    xcb_flush(c_);
    return !r || r->status != XCB_GRAB_STATUS_SUCCESS;
}

bool Observer::keyboardGrabbed() {
    Reply<xcb_grab_keyboard_reply_t> r(xcb_grab_keyboard_reply(
        c_, xcb_grab_keyboard(c_, 0, root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
    xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
    xcb_flush(c_);
    return !r || r->status != XCB_GRAB_STATUS_SUCCESS;
}

xcb_window_t Observer::selectionOwner(const char* selection) {
    Reply<xcb_get_selection_owner_reply_t> r(
        xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, atom(selection)), nullptr));
    return r ? r->owner : 0;
}

void Observer::iconify(xcb_window_t w) {
    askWindowManager(c_, root(), w, atom("WM_CHANGE_STATE"), 3);  // IconicState
}

void Observer::activate(xcb_window_t w) {
    // From a pager or task bar, at the current time.
    askWindowManager(c_, root(), w, atom("_NET_ACTIVE_WINDOW"), 2, XCB_CURRENT_TIME);
}

void Observer::coverAndUncover(xcb_window_t w, int x, int y) {
    Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
        c_, xcb_translate_coordinates(c_, w, root(), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)),
        nullptr));
    if (!at) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    xcb_window_t cover = xcb_generate_id(c_);
    // The values must follow the order of their mask bits: the background pixel, then
    // override-redirect, which keeps the window manager from framing or moving the cover.
    const std::uint32_t values[] = {0xff0000, 1};
    // The cover is 80 by 60 around the point: for 100,100 on the root it spans 60 to 140 across
    // and 70 to 130 down.
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, cover, screen->root, static_cast<std::int16_t>(at->dst_x - 40),
                      static_cast<std::int16_t>(at->dst_y - 30), 80, 60, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c_, cover);
    // Makes sure the server has mapped the cover before it is destroyed; uncovering is what can
    // make the window below need repainting.
    sync(c_);
    xcb_destroy_window(c_, cover);
    sync(c_);
}

void runFor(int ms) {
    const auto until = plat::monotonicMs() + ms;
    while (plat::monotonicMs() < until) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool runUntil(const std::function<bool()>& done, int ms) {
    const auto until = plat::monotonicMs() + ms;
    while (!done() && plat::monotonicMs() < until) QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition met in the last round still counts. It must stay true once
    // it is, as it is evaluated again after the loop.
    return done();
}

bool runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000)) return false;
    // Events are handled while the tool runs, so the program can answer requests the tool makes of
    // its windows; a blocking wait would leave them unanswered.
    runUntil([&] { return p.state() == QProcess::NotRunning; });
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A failed ASSERT leaves only this function, so a caller has to check for a fatal failure before
// using app or window.
void ProgramOnServer::startOnServer(const std::string& siteName) {
    ASSERT_TRUE(world::startBackend(false)) << "no X server: run under xvfb-run";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "no X server: run under xvfb-run";
    ASSERT_TRUE(observer.ok());
    site = world::makeSite(siteName);
    world::makeWorkFolders(site);
    world::nameWorkDir(site);
    // In place before the start, so that a box shown during start-up gets its answer without a
    // person.
    world::installQuietUser(user, plat::IdNo);
    app = std::make_unique<App>();
    ASSERT_TRUE(world::startProgram(*app));
    dispatchToProgram();
    plat::showMainWindow();
    window = static_cast<xcb_window_t>(plat::qt::backend().main->winId());
}

void ProgramOnServer::dispatchToProgram() {
    // The lambda looks app up at each event, so it follows a replaced program but needs one to
    // exist.
    plat::setDispatcher([this](const plat::Event& e) { return dispatch(*app, e); });
}

void ProgramOnServer::TearDown() {
    // A test's own dispatcher may hold its locals, gone after a failure.
    if (app) dispatchToProgram();
    // Also works after a start that broke off early: a null app is simply reset, and removeSite
    // ignores an empty root.
    world::endProgram(app);
    world::resetPlatform();
    world::removeSite(site);
}
