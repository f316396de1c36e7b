// Stand-ins for the window half of the Win32 layer until it is written: they
// keep just enough state for the program's logic to run without a window,
// and let the scripted user answer boxes, menus and dialogs. Each goes away
// when its real counterpart arrives.
#include <windows.h>

#include <map>
#include <string>

#include "platform/events.h"
#include "platform/modal.h"
#include "platform/session.h"
#include "platform/surface.h"
#include "platform/tray.h"
#include "platform/window.h"
#include "platform/win32/win32_state.h"

namespace plat {

// Size and selected font are all a surface has here; there are no pixels behind it. The font is
// only borrowed: destroying a surface leaves its font to deleteFont.
struct Surface {
    int width = 0, height = 0;
    Font* font = nullptr;
};
struct Font {
    std::string face;
    int height = 0;
};
struct Pen {};

}  // namespace plat

namespace {

// Shared by the functions below, without a lock. The scripted user is a borrowed pointer, so it
// must outlive its use or be reset to null first.
struct StubState {
    plat::Dispatcher dispatcher;
    const plat::ScriptedUser* scripted = nullptr;
    std::string title;
    std::map<int, int> timers;
    bool window = false, minimized = false, quitPosted = false;
    int quitCode = 0;
    plat::Cursor cursor = plat::Cursor::Arrow;
    plat::Point caret;
    bool caretShown = false;
};

// Made on first use and never deleted, so code that runs during the program's exit can still reach
// it.
StubState& stub() {
    static auto* s = new StubState;
    return *s;
}

}  // namespace

namespace plat {

// events.h
bool initBackend(int, char**) {
    win32::ensureCallWindow();
    return true;
}
void setDispatcher(Dispatcher d) { stub().dispatcher = std::move(d); }
int runMessageLoop() {
    // A quit posted before the loop starts ends it at once. The flag is needed because
    // processEvents may already have taken WM_QUIT off the queue, and GetMessageA would then wait
    // for a message that never comes.
    if (stub().quitPosted) return stub().quitCode;
    MSG m;
    // GetMessageA gives 0 for WM_QUIT and -1 on an error; comparing with 0 ends the loop on both,
    // where a plain truth test would go on after -1.
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return stub().quitCode;
}
void postQuit(int code) {
    // The flag is never cleared, and a second call replaces the code.
    stub().quitPosted = true;
    stub().quitCode = code;
    PostQuitMessage(code);
}
bool quitPosted() { return stub().quitPosted; }
void processEvents() {
    MSG m;
    // Returns as soon as the queue is empty instead of waiting.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// window.h
bool createMainWindow(const std::string& title, int, int, int, int) {
    stub().window = true;
    stub().title = title;
    return true;
}
void destroyMainWindow() { stub().window = false; }
bool mainWindowExists() { return stub().window; }
void showMainWindow() {}
void setWindowShape(int, int, int, const int*, int, int, int) {}
bool windowShapeContains(int, int) { return true; }
void setTitle(const std::string& title) { stub().title = title; }
std::string title() { return stub().title; }
void invalidate(const Rect&) {}
std::uint64_t invalidatedPixels() { return 0; }
void paintFrom(const Surface*, int, int) {}
void minimizeWindow() { stub().minimized = true; }
void restoreWindow() { stub().minimized = false; }
bool isMinimized() { return stub().minimized; }
// The same size as clientSize, at the origin, so client and screen coordinates coincide:
// clientToScreen leaves (10, 20) as it is.
Rect windowRect() { return {0, 0, 670, 865}; }
void moveWindow(int, int, int, int) {}
Point clientSize() { return {670, 865}; }
void resizeClient(int, int) {}
void startWindowDrag() {}
void flashWindow() {}
void setForegroundWindow() {}
void setCursor(Cursor c) { stub().cursor = c; }
Cursor cursor() { return stub().cursor; }
Point clientToScreen(Point p) { return p; }
Point screenSize() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }
void createCaret(int, int) {}
void destroyCaret() { stub().caretShown = false; }
void showCaret() { stub().caretShown = true; }
// Shows and hides are not counted: one hide undoes any number of shows.
void hideCaret() { stub().caretShown = false; }
void setCaretPos(int x, int y) { stub().caret = {x, y}; }
bool caretVisible() { return stub().caretShown; }
Point caretPos() { return stub().caret; }
bool setTimer(int id, int ms) {
    // Only the interval is noted; no system timer is started. Setting id 3 to 500 and then to 1000
    // leaves one entry, 1000.
    stub().timers[id] = ms;
    return true;
}
void killTimer(int id) { stub().timers.erase(id); }
bool timerActive(int id) { return stub().timers.count(id) != 0; }
int timerInterval(int id) {
    // Looked up with find, because operator[] would add the missing id and timerActive would then
    // report it as running.
    auto it = stub().timers.find(id);
    return it == stub().timers.end() ? 0 : it->second;
}
bool addTooltip(int, const Rect&, const std::string&) { return true; }
bool openTimerWindow(const TimerWindowSpec&) { return false; }
bool closeTimerWindow(Point*) { return false; }
bool timerWindowOpen() { return false; }
void invalidateTimerWindow() {}
std::string timerWindowTitle() { return {}; }
bool openNoticeWindow(const std::string&, int) { return false; }
void closeNoticeWindow() {}
bool noticeWindowOpen() { return false; }

// surface.h
Surface* createSurface(int width, int height) { return new Surface{width, height}; }
void destroySurface(Surface* s) { delete s; }
int surfaceWidth(const Surface* s) { return s ? s->width : 0; }
int surfaceHeight(const Surface* s) { return s ? s->height : 0; }
bool loadPicture(Surface*, int) { return false; }
void prefetchPictures(const int*, int, int) {}
void cancelPrefetch() {}
void blit(Surface*, int, int, int, int, const Surface*, int, int, Rop) {}
Font* createFont(const std::string& face, int height, int, const std::vector<TextFit>&) {
    return new Font{face, height};
}
// Select another font into any surface that still holds this one first, since selectedFont hands
// back the stored pointer.
void deleteFont(Font* f) { delete f; }
void selectFont(Surface* s, Font* f) {
    if (s) s->font = f;
}
Font* selectedFont(const Surface* s) { return s ? s->font : nullptr; }
void setTextColor(Surface*, Rgb) {}
// Eight pixels per byte whatever the font, so five bytes measure 40. Keep it in step with
// charWidth.
int textWidth(const Font*, const std::string& bytes) { return static_cast<int>(bytes.size()) * 8; }
std::string fontDescription(const Font* f) { return f ? f->face : std::string(); }
int charWidth(const Surface*, unsigned char) { return 8; }
void textOut(Surface*, int, int, const char*, int) {}
Pen* createPen(PenStyle, int, Rgb) { return new Pen; }
void deletePen(Pen* p) { delete p; }
void selectPen(Surface*, Pen*) {}
void moveTo(Surface*, int, int) {}
void lineTo(Surface*, int, int) {}
std::uint32_t pixelAt(const Surface*, int, int) { return 0; }

// modal.h
int messageBox(const MessageBoxSpec& spec) {
    // Asked before the script, so an unattended run never reaches the scripted answer or a real
    // box.
    if (unattended()) return win32::unattendedAnswer(spec);
    // A script may leave out some of its answers, so each one is tested before it is called.
    if (stub().scripted && stub().scripted->messageBox) return stub().scripted->messageBox(spec);
    // The flags go to Windows unchanged and its answer comes back unchanged, so both must use the
    // Win32 values.
    return MessageBoxA(nullptr, spec.text.c_str(), spec.caption.c_str(), static_cast<UINT>(spec.flags));
}
// The qualified name picks the free function; without it the member would call itself without end.
int Dialog::messageBox(const MessageBoxSpec& spec) { return plat::messageBox(spec); }
// True means the dialog should close. Without a handler any button closes it with its own id as
// the result; with one, the handler decides and sets the result itself.
bool Dialog::press(int id) {
    if (!onCommand) {
        result = id;
        return true;
    }
    return onCommand(*this, id);
}
int trackPopupMenu(const Menu& menu, Point screen) {
    if (stub().scripted && stub().scripted->menu) return stub().scripted->menu(menu, screen);
    // Zero stands for a menu closed without a choice.
    return 0;
}
int runDialog(Dialog& d) {
    if (stub().scripted && stub().scripted->dialog) return stub().scripted->dialog(d);
    // With no script the dialog ends as if the user had cancelled it, and the model is left
    // untouched.
    return IdCancel;
}
bool chooseOpenFile(const OpenFileSpec& spec, std::string& path, std::string& fileTitle) {
    if (stub().scripted && stub().scripted->openFile) return stub().scripted->openFile(spec, path, fileTitle);
    // Path and title keep what the caller had in them.
    return false;
}
void setScriptedUser(const ScriptedUser* user) { stub().scripted = user; }

// tray.h
bool systemTrayAvailable() { return false; }
bool createTrayIcon(const Event&, const std::string&) { return false; }
void destroyTrayIcon() {}
bool trayIconExists() { return false; }
void setTrayMenu(const std::vector<TrayItem>&) {}
void setTrayIcon(const Surface*, int, int) {}
void setTrayToolTip(const std::string&) {}
void notifyDesktop(const std::string&, const std::string&, std::function<void(const std::string&)> done) {
    // The callback runs before this function returns, so the caller must be ready for it by then.
    // An empty one is skipped, since calling an empty std::function throws.
    if (done) done("no desktop notifications in this build yet");
}

}  // namespace plat
