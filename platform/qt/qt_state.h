// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt backend's own state: one record for the whole backend.
#pragma once
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QtGlobal>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QSettings>
#include <QSize>
#include <QRect>
#include <cmath>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <optional>
#include <set>
#include <thread>

#include "platform/types.h"
#include "platform/events.h"
#include "platform/modal.h"
#include "platform/surface.h"

struct xcb_connection_t;

class QApplication;
class QWidget;
class QTimer;
class QPainter;
class MainWidget;
class TimerWidget;
class NoticeWidget;
class CaretWidget;
class QSystemTrayIcon;
class QMenu;

namespace plat::qt {

struct SoundModule;
struct HttpModule;
struct InstanceServer;
struct PictureCache;      // pictures_qt.cpp
struct SecondsCarrier;    // x11_qt.cpp
struct SettingsSyncHold;  // store_qt.cpp
struct PathWatch;         // watch_qt.cpp

// The decoding cache of the shipped pictures, made with the record.
std::shared_ptr<PictureCache> makePictureCache();

// A picture made for another scale, kept for the next asker.
struct ScaledPicture {
    int id = 0, maxHeight = 0;
    double scale = 0;
    QString folder;
    QImage image;
};

// A picture's pixels mapped from its unpacked file.
struct PixelMapping {
    void* base;
    std::size_t length;
    const unsigned char* pixels;
};

// The modules loaded on first use (modules.h). Once loaded, a module stays
// for the process's life, so resetBackend leaves this alone.
template <class Table>
struct ModuleSlot {
    bool tried = false;
    const Table* table = nullptr;  // null when it could not be loaded
};
struct LoadedModules {
    std::mutex lock;  // the HTTP module is asked for on the checking worker
    ModuleSlot<SoundModule> sound;
    ModuleSlot<HttpModule> http;
};

// A font made ahead of its createFont, with what it was made for.
struct MadeFont {
    std::string face;
    int height = 0, weight = 0;
    std::vector<TextFit> fits;
    Font* font = nullptr;
};

// Everything the backend keeps between calls, so that resetBackend can put
// the whole of it back as a test needs it.
struct BackendState {
    QApplication* app = nullptr;
    // QApplication keeps a reference to its argument count and list.
    int argc = 1;
    char* argv[2] = {nullptr, nullptr};
    Dispatcher dispatcher;
    int dispatchDepth = 0;  // events being handled, one inside another's modal loop
    QPointer<MainWidget> main;
    QPointer<TimerWidget> timerWindow;
    QPointer<NoticeWidget> notice;
    QPointer<CaretWidget> caret;
    std::map<int, QTimer*> timers;
    QPainter* paintPainter = nullptr;  // set while the main window paints
    QRegion paintRegion;  // of the paint under way, inside the window's shape
    // Set while a timer's repaint copies straight into the backing store.
    QImage* paintTarget = nullptr;
    bool paintedTarget = false;
    const plat::Surface* shownSurface = nullptr;  // last painted into the main window
    const ScriptedUser* scripted = nullptr;
    int quitCode = 0;
    bool quitPosted = false;
    bool unattended = false;  // message boxes get no one to answer them
    std::string title;             // the main window's title, in the program's code page
    bool titleBypassedQt = false;  // the X11 title was set around Qt (setX11Title)
    bool clipboardSilent = false;  // the last clipboard read gave up on its owner
    // While a paste waits for the clipboard's owner the window repaints, and
    // nothing else reaches the program: what comes meanwhile is kept here and
    // runs, in order, once the event that pastes has been handled.
    bool holdingEvents = false;
    std::vector<std::function<void()>> held;
    // What setX11Title learnt of the window it last titled: the events Qt
    // asked for on it and the atoms of the UTF-8 title; and the application
    // whose X11 connection it holds.
    struct X11TitleTarget {
        std::uint32_t window = 0, eventMask = 0, netWmName = 0, utf8String = 0;
        const void* app = nullptr;
        xcb_connection_t* connection = nullptr;
    } x11Title;
    std::uint64_t invalidatedPixels = 0;  // all the main window was asked to repaint
    // While a timer is handled, what it invalidates is gathered and painted
    // once it is done (releaseRepaints).
    bool gatheringRepaints = false;
    QRegion gatheredRepaint;
    // The last region cut to the main window's shape, and the part of it
    // within (withinShape in main_window_qt.cpp).
    struct ShapedPart {
        QRegion region, shape, part;
    } shapedPart;
    // The sheet's coordinates are the program's; the window shows them
    // zoomed (zoom, below 1 where the screen's free area is smaller than the
    // sheet), and the pictures hold surfaceScale device pixels per sheet
    // pixel: the zoom times the window's device pixel ratio.
    double zoom = 1.0;
    double surfaceScale = 1.0;
    // The outline last given to setWindowShape, cut again when the zoom changes.
    struct Outline {
        int width = 0, height = 0, corner = 0, holeLeft = 0, holeSize = 0;
        std::vector<int> holeTops;
    } outline;
    // The outline as cut at the window's logical pixels, where hit tests look.
    QRegion windowShape;
    QSize sheetSize;  // the client size the program asked for, in its pixels
    bool rescalePosted = false;
    // Qt's offscreen platform was given screens of its own (a configuration
    // file named with the platform when the backend started).
    bool givenScreens = false;

    std::optional<LocalTime> clockOverride;
    std::function<void(const std::string&)> urlSink;
    QObject* effect = nullptr;  // made by the sound module
    std::string playing;  // the sound file now playing

    QString pictureFolder;  // chosen by a test; empty: the pictures shipped
    std::thread* fontConfigWarmUp = nullptr;  // joined by finishFontWarmUp
    // Fonts made ahead by prefetchFonts, waiting for their createFont.
    std::thread* fontMaker = nullptr;  // joined by finishFontPrefetch
    std::vector<MadeFont> madeFonts;
    LoadedModules modules;

    QPointer<QSystemTrayIcon> trayIcon;
    QPointer<QMenu> trayMenu;
    unsigned lastNotification = 0;      // the desktop's id of the last notification, 0 for none
    bool notificationAnswered = false;  // taken down before the desktop told its id

    InstanceServer* instanceServer = nullptr;  // instance_qt.cpp
    std::function<bool(const std::string&)> instanceHandler;

    // The signal handler touches only the pipe's write end, the counter and
    // the time of the oldest unread signal, all set before it is installed.
    int signalPipe[2] = {-1, -1};  // [0] written by the handler, [1] read by the event loop
    // The unread signals' number (low 16 bits) and when the oldest of them
    // came (monotonic ms, the bits above), in one word: handlers may run on
    // several threads at once, and each must see the two agree.
    std::atomic<std::uint64_t> unreadSignals{0};
    std::function<void(const std::string&)> sessionHandler;
    std::thread::id signalThread;  // the UI thread, which installed the handlers
    QtMessageHandler previousMessageHandler = nullptr;
    bool displayLostHandled = false;  // the save after a lost display has run

    // The settings file (store_qt.cpp). storeUseFolder puts it back, so
    // resetBackend leaves it.
    std::unique_ptr<QSettings> settings;
    int settingsWritable = -1;  // QSettings' last answer, -1 until asked again
    SettingsSyncHold* settingsSyncHold = nullptr;  // made with the first settings, never freed
    std::string settingsTrouble;  // why the settings file is not used, empty when it is
    QString settingsFolder;  // the folder storeUseFolder named, empty for the user's usual one
    bool settingsClosedAtExit = false;  // the settings are written as the process ends

    std::shared_ptr<PathWatch> watch;  // the folders watched for other programs' changes
    // Boxes, menus, dialogs and file choosers running now: the program acts
    // on their answer only after their run returns, which is later than the
    // moment their window goes.
    int modalRuns = 0;

    // What resetBackend leaves alone, made for the process's life.
    //
    // The clipboard owner is asked on an X11 connection of the backend's own
    // (clipboard_x11_qt.cpp), with a window to receive the answers.
    struct ClipboardAsker {
        xcb_connection_t* c = nullptr;
        std::uint32_t window = 0;
        std::uint32_t clipboard = 0, targets = 0, property = 0;
    } clipboardAsker;
    // The helper that touches the backing store's pages ahead of the first
    // paint, and the store whose pages were touched already (by the helper
    // or by that paint); the helper is joined before the event loop runs,
    // and at the process's end (main_window_qt.cpp).
    std::thread pretouch;
    const unsigned char* touchedStore = nullptr;
    bool pretouchJoinedAtExit = false;
    // Pictures: the decoding cache (its workers are joined at the process's
    // end), the ones made for another scale (a page and its clean copy ask
    // for the same skin one after the other), every live surface, so that a
    // new scale reaches all, and the pictures mapped from their unpacked
    // files by the address of their pixels, freed on the decoding threads too.
    std::shared_ptr<PictureCache> pictureCache = makePictureCache();
    std::deque<ScaledPicture> scaledPictures;
    std::set<Surface*> surfaces;
    struct {
        std::mutex m;
        std::map<const unsigned char*, PixelMapping> byPixels;
    } mappings;
    bool exitSaveArmed = false;  // atexit is told once (session_qt.cpp)
    // The show of a countdown's seconds (x11_qt.cpp): made at the first
    // call, never freed, as its thread waits on it for the process's life.
    SecondsCarrier* seconds = nullptr;
};

// How long signals may wait unread for the UI thread (a save under way)
// before one more ends the process.
constexpr long long SignalGraceMs = 5000;

inline BackendState& backend() {
    // Never destroyed: Qt objects it holds must not be freed after the
    // application object at exit, and threads of the backend wait on it.
    static auto* state = new BackendState;
    return *state;
}
// Chooses X11 (XWayland) on a Wayland session unless the user named a
// platform; called before the application object is made.
void preferXWayland();
// From now on an exit() on the UI thread with the program's work still
// open (Qt's, on a lost display) saves first; called as the window is shown.
void armExitSave();
// Makes Qt go without the session bus when it takes connections but does not
// answer; called before the application object is made.
void avoidFrozenSessionBus();
// Sets a created window's title on X11 in one quiet request batch; false
// where there is no X11 connection, and Qt is to set it.
bool setX11Title(QWidget* w, const std::string& title);
// Cuts a created window's shape on the X11 server as the rectangles of a
// region of device pixels; false where there is no X11 connection or no
// shape extension, and Qt is to cut it.
bool setX11Shape(QWidget* w, const QRegion& devicePixels);
// Sends what is waiting for the X11 server, if there is one.
void flushX11();
// Whether the program holding the X11 clipboard answers a request within
// the time; true where there is nothing to ask (no X11, own or no owner).
bool clipboardOwnerAnswers(int timeoutMs);
// Asks the window manager to keep a created, not yet shown window out of the
// task bar and the pager (_NET_WM_STATE); nothing without X11.
void keepOutOfTaskBar(QWidget* w);
// Calls off a drag of the window that the window manager was asked for and
// may not have begun yet (_NET_WM_MOVERESIZE_CANCEL); nothing without X11.
void cancelSystemMove(QWidget* w);
// Ends a show of a countdown's seconds (plat::carrySeconds), if one runs;
// with resumeTicks its timer fires again at the run's next whole second, or
// at once when the show's minute is over (the thread may have found the
// timer late). Once it returns, nothing more of the show reaches the server.
void interruptSeconds(bool resumeTicks);
// Shows again the seconds that the event being handled ended when it came,
// where the program has drawn and titled nothing since; the next
// interruptSeconds ends them again.
void resumeSeconds();
// The same, when the show's timer is the one with that id.
void interruptSecondsOfTimer(int id);
// Frees what the shows kept on the server for the main window.
void forgetSecondsWindow();
// Handles a window timer's expiry as its QTimer does.
void fireTimer(int id);
// The window timer with that id while it runs, else null.
QTimer* runningTimer(int id);
// Ends the gathering of a timer's repaints: painted now (at the end of the
// timer's handling), or handed to the event loop (before a modal loop runs
// inside that handling, which must see the window repainted).
void releaseRepaints(bool now);
std::string dispatch(const Event& e);
// Runs fn now, or after the paste that is waiting for the clipboard's owner.
void runWhenNotHolding(std::function<void()> fn);
// Runs what was held back, once nothing holds it any more.
void runHeld();
QString toQString(const std::string& cp1252);
std::string fromQString(const QString& s);
// Text as Windows-1252 bytes with a '?' for each character that has no
// byte, as a paste gives it; fromQString leaves such characters out.
std::string toCp1252Marked(const QString& s);
// The shipped picture with a resource number, at most maxHeight rows high,
// or a null image.
QImage picture(int id, int maxHeight = 1 << 20);
// Reads the pictures from folder from now on; empty restores the folder
// next to the program. For tests, and only while nothing is prefetched.
void usePictureFolder(const QString& folder);
// A PNG file read as such, without asking the image plugins; null when it
// cannot be read.
QImage readPng(const QString& path);
// The program's 48-pixel icon, for the window and the tray.
QIcon programIcon();
// Whether the picture has a usable unpacked copy beside it.
bool hasUnpacked(int id);
const QImage& surfaceImage(const plat::Surface* s);
// Device pixels per program pixel of a picture.
double surfaceScale(const plat::Surface* s);
// Gives every picture that scale; those that change lose their pixels.
void rescaleSurfaces(double scale);
// A program coordinate in a picture of that scale: the edge between pixels
// v - 1 and v lies there, so rectangles side by side stay side by side.
inline int toDevice(int v, double scale) { return scale == 1.0 ? v : int(std::floor(v * scale + 0.5)); }
// The shipped picture drawn for that scale: the copy made for the nearest
// scale at or above it (or the largest there is) scaled down smoothly to
// width x height device pixels; at scale 1 the picture itself.
QImage scaledPicture(int id, double scale, int maxHeight);
// Chooses the zoom and device scale for the main window on its screen and
// applies them; when they changed after the pictures were made, the program
// is told to draw them again.
void rescaleMainWindow();
// The zoom of the sheet on a screen with that free area: the one the
// settings ask for (100 per cent unless they say), as far as it shows the
// whole sheet.
double zoomFor(const QRect& area, const QSize& sheet);
// Cuts the window's outline again at its zoom.
void applyOutline();
// Puts the caret widget where the caret is, at the window's zoom.
void placeCaret();
// The free area (without panels) of the screen nearest to the rectangle.
QRect workAreaNear(const QRect& r);
// The rectangle moved onto the nearest screen's free area: whole where it
// fits, its top-left corner inside otherwise.
QRect keptOnScreen(const QRect& r);
// The Qt font a sheet font draws with.
const QFont& qfontOf(const plat::Font* f);
// An RGB32 picture of that size whose memory is in place before it is first
// written (its contents are undefined).
QImage newPixelImage(int width, int height);
// An RGB32 picture on memory mapped with mmap at base (length bytes, the
// pixels from offset on); the mapping goes with the last copy of the picture.
QImage mappedImage(void* base, std::size_t length, std::size_t offset, int width, int height);
// Hands back the pages of a picture mapped from a file that still hold the
// file's own pixels (pages drawn on stay); a later read brings them back
// from the file cache. Returns how many pages went.
int releaseFilePages(const QImage& image);
// A picture of its own with the first maxHeight rows of image, in RGB32.
QImage ownCopy(const QImage& image, int maxHeight = 1 << 20);

}  // namespace plat::qt
