/*
 * Turns Qt's events for the main window, the floating timer window and the timers into plat::Event
 * values for dispatch, and carries out the program's window calls on the widgets. Both sides meet
 * in the shared backend() state, which holds the current widgets, the timers and the painter of a
 * paint in progress. A repaint passes through both: invalidate asks Qt for it, paintEvent lends
 * its painter to the backend and dispatches Paint, and paintFrom draws with that painter.
 * createMainWindow has to come before the calls that act on the main window, and createCaret
 * before those that act on the caret.
 */
#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

#include "platform/qt/dialog_layout_qt.h"
#include "platform/qt/qt_state.h"
#include "platform/qt/widgets_qt.h"
#include "platform/services.h"
#include "platform/window.h"

using plat::Event;
using plat::EventKind;
using plat::qt::backend;
using plat::qt::dispatch;

namespace {

// Returns 0 for a key without a code here; the callers then dispatch no key event, though a main
// window key may still type characters.
int virtualKey(int key) {
    switch (key) {
        case Qt::Key_Backspace: return plat::VkBack;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return plat::VkTab;
        case Qt::Key_Return:
        case Qt::Key_Enter: return plat::VkReturn;
        case Qt::Key_Control: return plat::VkControl;
        case Qt::Key_Escape: return plat::VkEscape;
        case Qt::Key_End: return plat::VkEnd;
        case Qt::Key_Home: return plat::VkHome;
        case Qt::Key_Left: return plat::VkLeft;
        case Qt::Key_Up: return plat::VkUp;
        case Qt::Key_Right: return plat::VkRight;
        case Qt::Key_Down: return plat::VkDown;
        case Qt::Key_Delete: return plat::VkDelete;
        case Qt::Key_Shift: return 16;
        case Qt::Key_Alt: return 18;
        case Qt::Key_Space: return 32;
        default: break;
    }
    // Relies on both numberings being consecutive: F5 gives VkF1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return plat::VkF1 + (key - Qt::Key_F1);
    // Qt numbers these keys by their ASCII capitals and digits, so the A key is 65 with or without
    // Shift and needs no translation.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
    return 0;
}

// The modifiers as the Windows keyboard reports them: AltGr, a group switch
// on X11 layouts, is Ctrl + Alt there.
int keyMods(const QKeyEvent* e) {
    Qt::KeyboardModifiers m = e->modifiers();
    int mods = plat::ModNone;
    if (m.testFlag(Qt::ShiftModifier)) mods |= plat::ModShift;
    if (m.testFlag(Qt::ControlModifier)) mods |= plat::ModCtrl;
    if (m.testFlag(Qt::AltModifier)) mods |= plat::ModAlt;
    if (m.testFlag(Qt::GroupSwitchModifier)) mods |= plat::ModCtrl | plat::ModAlt;
    return mods;
}

bool isAltGr(int mods) { return (mods & plat::ModCtrl) && (mods & plat::ModAlt); }

// Alt without Ctrl makes a system key: it belongs to the window manager and
// neither types nor reaches the program's keys.
bool isSystemKey(int mods) { return (mods & plat::ModAlt) && !(mods & plat::ModCtrl); }

// Only text is typed: the desktop also gives control characters as key text
// (DEL for the Delete key), which would land in the line as boxes.
std::string printable(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        // Without the cast a signed char would make the bytes from 128 up negative, and the test
        // below would drop accented letters: 0xE9 would count as -23.
        auto u = static_cast<unsigned char>(c);
        if (u >= 32 && u != 127) out += c;
    }
    return out;
}

// The character codes a key press types, as the keyboard of the Windows
// build would deliver them: control codes for Ctrl+letter, Enter, Tab,
// Backspace and Esc, Windows-1252 bytes for text.
std::string typedCodes(const QKeyEvent* e, int mods) {
    std::string text = printable(plat::utf8ToCp1252(e->text().toStdString()));
    // Has to come before the Ctrl test, because keyMods reports AltGr as Ctrl + Alt: a character
    // typed with AltGr and a letter key would otherwise turn into that letter's control code.
    if (isAltGr(mods)) return text;
    int key = e->key();
    bool ctrl = mods & plat::ModCtrl;
    // Ctrl+A to Ctrl+Z give 1 to 26: for Ctrl+C the difference is 2, so the code is 3.
    if (ctrl && key >= Qt::Key_A && key <= Qt::Key_Z) return std::string(1, char(key - Qt::Key_A + 1));
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return std::string(1, ctrl ? '\n' : '\r');
        case Qt::Key_Backspace: return std::string(1, '\b');
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return std::string(1, '\t');
        case Qt::Key_Escape: return std::string(1, char(27));
        default: break;
    }
    // Ctrl with a key not handled above types nothing, whatever text Qt supplies for it.
    return ctrl ? std::string() : text;
}

// The position is relative to the widget that received the event, rounded to whole pixels.
void sendMouse(EventKind kind, QMouseEvent* e) {
    QPoint p = e->position().toPoint();
    dispatch(Event{kind, 0, 0, p.x(), p.y()});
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
    // Qt does not clear the area before a paint event, so whatever answers Paint must cover the
    // whole damaged rectangle; otherwise stale pixels stay.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    // Moves are reported just while a button is held, which is all that dragging in mouseMoveEvent
    // needs.
    setMouseTracking(false);
}

// Takes tooltips and the Tab keys before QWidget::event sees them; everything else goes on to Qt's
// own handling.
bool MainWidget::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        for (const auto& t : tips) {
            if (t.rect.contains(he->pos())) {
                // The area passed last makes Qt hide the tip once the mouse leaves it. Where areas
                // overlap, the one added first wins.
                QToolTip::showText(he->globalPos(), t.text, this, t.rect);
                return true;
            }
        }
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    // Tab skips Qt's focus handling, so that it reaches the program like other keys: as VkTab and
    // then as character 9.
    if (e->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Tab ||
                                          static_cast<QKeyEvent*>(e)->key() == Qt::Key_Backtab)) {
        keyPressEvent(static_cast<QKeyEvent*>(e));
        return true;
    }
    return QWidget::event(e);
}

// The painter lives on this stack frame, so the backend may hold it just for the length of the
// dispatch. Resetting it to null makes a paintFrom outside a paint event do nothing instead of
// using a dead painter.
void MainWidget::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    auto& b = backend();
    b.paintPainter = &p;
    b.paintRect = e->rect();
    dispatch(Event{EventKind::Paint});
    b.paintPainter = nullptr;
}

// Sends KeyDown first and then one Char per typed byte, so Ctrl+C arrives as the key C followed by
// character 3. A key can give either event without the other: F5 types nothing, and a punctuation
// key has no virtual code.
void MainWidget::keyPressEvent(QKeyEvent* e) {
    int mods = keyMods(e);
    if (isSystemKey(mods)) {
        QWidget::keyPressEvent(e);
        return;
    }
    int vk = virtualKey(e->key());
    // A dispatch may end with the widget deleted; the guarded pointer is then null and the
    // remaining characters are dropped.
    QPointer<MainWidget> self(this);
    if (vk) dispatch(Event{EventKind::KeyDown, vk, 0, 0, 0, mods});
    for (char c : typedCodes(e, mods)) {
        if (!self) return;
        dispatch(Event{EventKind::Char, static_cast<unsigned char>(c), 0, 0, 0, mods});
    }
}

// Qt reports a held key as repeated releases and presses. Dropping the repeated releases leaves
// the program several KeyDown events and one KeyUp. System keys are not filtered here, so a KeyUp
// can arrive for a key whose press was kept back.
void MainWidget::keyReleaseEvent(QKeyEvent* e) {
    if (e->isAutoRepeat()) return;
    int vk = virtualKey(e->key());
    if (vk) dispatch(Event{EventKind::KeyUp, vk, 0, 0, 0, keyMods(e)});
}

void MainWidget::mousePressEvent(QMouseEvent* e) {
    // Noted before the dispatch, because the program may answer the press with startWindowDrag,
    // which measures the drag offset from this point.
    pressedAt = e->globalPosition().toPoint();
    if (e->button() == Qt::LeftButton) sendMouse(EventKind::LButtonDown, e);
    else if (e->button() == Qt::RightButton) sendMouse(EventKind::RButtonDown, e);
}

void MainWidget::mouseMoveEvent(QMouseEvent* e) {
    if (dragging && (e->buttons() & Qt::LeftButton)) move(e->globalPosition().toPoint() - dragOffset);
}

void MainWidget::mouseReleaseEvent(QMouseEvent* e) {
    // The drag ends before the program hears of the release, so its handler already finds the
    // window at rest.
    if (e->button() == Qt::LeftButton) dragging = false;
    if (e->button() == Qt::LeftButton) sendMouse(EventKind::LButtonUp, e);
    else if (e->button() == Qt::RightButton) sendMouse(EventKind::RButtonUp, e);
}

// Qt delivers the second press of a double click here instead of to mousePressEvent, so the
// program sees down, up, double click, up.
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

// The window does not close by itself: the event is refused and the program is asked, which may
// call destroyMainWindow. That sets closing, so a close arriving before the deferred deletion is
// not reported again.
void MainWidget::closeEvent(QCloseEvent* e) {
    e->ignore();
    if (!closing) dispatch(Event{EventKind::Close});
}

void MainWidget::resizeEvent(QResizeEvent* e) {
    QSize s = e->size();
    int kind = isMaximized() ? plat::SizeMaximized : isMinimized() ? plat::SizeMinimized : plat::SizeRestored;
    dispatch(Event{EventKind::Size, kind, 0, s.width(), s.height()});
}

// Maximising need not change the size, given the maximum set in createMainWindow, and then no
// resizeEvent follows; the new state is reported from here. If the size does change, the program
// can hear SizeMaximized twice.
void MainWidget::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange && isMaximized())
        dispatch(Event{EventKind::Size, plat::SizeMaximized, 0, width(), height()});
    QWidget::changeEvent(e);
}

CaretWidget::CaretWidget(QWidget* parent, int w, int h) : QWidget(parent) {
    resize(w, h);
    // Clicks on the caret go through to the window beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    face = plat::qt::picture(101);
    blink.setInterval(530);
    // After wake has set blinksLeft to 20, the first 19 timeouts flip the phase; the 20th leaves
    // the caret shown and stops the timer, 20 * 530 ms = 10.6 seconds after the last input.
    connect(&blink, &QTimer::timeout, this, [this] {
        // Like the desktop's text fields, the caret stops blinking and stays
        // shown after a while without input: a sheet left open all day
        // should cost nothing while it waits.
        phase = --blinksLeft > 0 ? !phase : true;
        if (blinksLeft <= 0) blink.stop();
        update();
    });
    hide();
}

// Starting a running QTimer begins its interval anew, so a caret that keeps moving stays lit
// instead of blinking while the user types. A hidden caret gets its count reset but no running
// timer.
void CaretWidget::wake() {
    blinksLeft = 20;  // ten seconds
    phase = true;
    if (hideCount == 0) blink.start();
    update();
}

// Puts hideCount into effect: whoever changes the count has to call this, or the widget and its
// blink timer keep the old state.
void CaretWidget::updateVisibility() {
    bool show = hideCount == 0;
    setVisible(show);
    if (show) wake();
    else blink.stop();
}

// In the dark phase nothing is painted, and the parent's picture shows through. Without a caret
// picture a plain filled rectangle stands in.
void CaretWidget::paintEvent(QPaintEvent*) {
    if (!phase) return;
    QPainter p(this);
    if (!face.isNull()) p.drawImage(0, 0, face);
    else p.fillRect(rect(), QColor(70, 90, 120));
}

// The surface is kept as a pointer and read at each paint, so it has to outlive the window.
TimerWidget::TimerWidget(int size, const plat::Surface* f) : face(f) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // A click on it starts a drag, so it is hardly ever the active window:
    // its tooltip must not wait for that.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // Closing also deletes the widget, so after close() it must no longer be used;
    // closeTimerWindow reads the position first.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::ClickFocus);
    setFixedSize(size, size);
}

bool TimerWidget::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        // The text is asked for each time the tip appears and comes back as the result of the
        // dispatch, so it is current at that moment.
        std::string text = dispatch(Event{EventKind::TimerWindowTip});
        QString tip = plat::qt::toQString(text);
        // wrapToWidth breaks lines at '\n' and words at blanks, so carriage returns and tabs have
        // to be turned into these first.
        tip.replace('\r', '\n').replace('\t', ' ');
        QToolTip::showText(he->globalPos(), plat::qt::wrapToWidth(tip, QFontMetrics(QToolTip::font()), TipWidth), this);
        return true;
    }
    return QWidget::event(e);
}

void TimerWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (face) p.drawImage(QPoint(0, 0), plat::qt::surfaceImage(face), QRect(0, 0, width(), height()));
}

void TimerWidget::keyPressEvent(QKeyEvent* e) {
    int vk = virtualKey(e->key());
    if (vk) dispatch(Event{EventKind::TimerWindowKey, vk});
}

void TimerWidget::mousePressEvent(QMouseEvent* e) {
    // The desktop carries out the move; the native window handle it needs is null until the window
    // has been created.
    if (e->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
}

void TimerWidget::closeEvent(QCloseEvent* e) {
    // A close from the user's side reports the last position, while the widget still exists.
    // closeTimerWindow sets the flag beforehand and returns the position itself, so the program
    // does not get an event for its own call.
    if (!closingByProgram) {
        QPoint p = pos();
        dispatch(Event{EventKind::TimerWindowClosed, 0, 0, p.x(), p.y()});
    }
    e->accept();
}

NoticeWidget::NoticeWidget(const QString& text) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Without this attribute a QWidget subclass does not paint the background and border given by
    // the style sheet below.
    setAttribute(Qt::WA_StyledBackground);
    const plat::dlg::Dialog& spec = plat::dlg::Notice;
    setFont(plat::qt::dialogFont(spec));
    // The units are measured from the font, so the font has to be set first; the label's place and
    // the window's size are both converted with them.
    units = plat::qt::unitsOf(font());
    const plat::dlg::Control& c = spec.controls[0];
    auto* label = new QLabel(text, this);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(plat::qt::toPixels(units, c.x, c.y, c.w, c.h));
    label->setProperty(plat::qt::TableRowProperty, 0);
    setStyleSheet("NoticeWidget { background: #fffbe6; border: 1px solid #555; }");
    setFixedSize(plat::qt::toPixels(units, 0, 0, spec.w, spec.h).size());
}

namespace plat::qt {

// The result is one span per pixel row. With both ellipse axes 8, the radii are 4: row 0 has its
// middle at 0.5, so dy is 3.5, t is about 0.234 and the inset 4 - 4 * 0.484 = 2.06, rounded to 2.
// The next rows get 1, 0 and 0, and the bottom mirrors the top. Rows between the corners keep dy
// at 0 and their full width.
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
        // A row whose two insets use up the whole width is left out instead of giving an empty
        // rectangle.
        if (r.width() - 2 * inset > 0) rows.append(QRect(r.left() + inset, r.top() + row, r.width() - 2 * inset, 1));
    }
    QRegion out;
    // setRects demands rectangles sorted from top to bottom that do not overlap; building one per
    // row in ascending order meets that.
    out.setRects(rows.constData(), int(rows.size()));
    return out;
}

// Fills each line greedily and keeps the text's own line breaks, including empty lines. For width
// 150, words of 70, 60 and 50 pixels and a blank of 4: the first two join at 134, the third would
// make 188 and starts a new line.
QString wrapToWidth(const QString& text, const QFontMetrics& fm, int width) {
    QStringList out;
    for (const QString& line : text.split('\n')) {
        QString current;
        bool first = true;
        for (const QString& word : line.split(' ')) {
            QString longer = first ? word : current + ' ' + word;
            // The first word of a line is accepted unmeasured, so a word wider than the limit
            // stands on a line of its own and is not cut.
            if (!first && fm.horizontalAdvance(longer) > width) {
                out << current;
                current = word;
            } else {
                current = longer;
            }
            first = false;
        }
        out << current;
    }
    return out.join('\n');
}

}  // namespace plat::qt

namespace plat {

// Needs the application object, and fails without it. An existing main window is reused with the
// new title, size and place; showing it is left to showMainWindow.
bool createMainWindow(const std::string& t, int x, int y, int width, int height) {
    auto& b = backend();
    if (!b.app) return false;
    if (!b.main) b.main = new MainWidget;
    b.main->setWindowTitle(qt::toQString(t));
    b.title = qt::toQString(t);
    // Comes before the resize, because Qt limits a resize to the maximum: a reused window could
    // otherwise not grow past its earlier size. Later resizes stay within this limit too.
    b.main->setMaximumSize(width, height);
    b.main->resize(width, height);
    b.main->move(x, y);
    QPixmap icon(":/icon/klemmora.png");
    if (!icon.isNull()) b.main->setWindowIcon(icon);
    return true;
}

void destroyMainWindow() {
    auto& b = backend();
    if (b.main) {
        b.main->closing = true;
        b.main->hide();
        // The call may come from inside one of the widget's own event handlers, so deletion waits
        // for the event loop. Clearing the pointer makes the window count as gone at once.
        b.main->deleteLater();
        b.main = nullptr;
    }
}

bool mainWindowExists() { return backend().main != nullptr; }

void showMainWindow() {
    if (auto* w = backend().main.data()) {
        w->show();
        w->activateWindow();
        w->setFocus();
    }
}

void setWindowShape(int width, int height, int corner, const int* holeTops, int holeCount, int holeLeft,
                    int holeSize) {
    auto* w = backend().main.data();
    if (!w) return;
    // Each hole is a square whose corner ellipse is as large as itself, hence a circle. The holes
    // share their left edge and size and differ in their tops, so holeTops must have holeCount
    // entries.
    QRegion shape = qt::roundRectRegion(QRect(0, 0, width, height), corner, corner);
    for (int i = 0; i < holeCount; ++i)
        shape -= qt::roundRectRegion(QRect(holeLeft, holeTops[i], holeSize, holeSize), holeSize, holeSize);
    w->setMask(shape);
}

// An empty mask means that no shape has been set, and then every point counts as inside, even one
// beyond the window's edges.
bool windowShapeContains(int x, int y) {
    auto* w = backend().main.data();
    return w && (w->mask().isEmpty() || w->mask().contains(QPoint(x, y)));
}

// The backend keeps its own copy, so title() also answers while there is no window.
void setTitle(const std::string& t) {
    auto& b = backend();
    b.title = qt::toQString(t);
    if (b.main) b.main->setWindowTitle(b.title);
}

std::string title() { return qt::fromQString(backend().title); }

namespace {
std::uint64_t invalidatedSoFar = 0;
}

std::uint64_t invalidatedPixels() { return invalidatedSoFar; }

// Rect's right and bottom lie outside the area, while a QRect made from two points includes both:
// {10, 20, 30, 25} becomes (10, 20) to (29, 24) and counts 20 * 5 = 100 pixels. The counter adds
// up requests, so overlapping areas count again, and areas asked for without a window count too.
void invalidate(const Rect& r) {
    if (r.right > r.left && r.bottom > r.top)
        invalidatedSoFar += static_cast<std::uint64_t>(r.right - r.left) * static_cast<std::uint64_t>(r.bottom - r.top);
    if (auto* w = backend().main.data()) w->update(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
}

void paintFrom(const Surface* s, int width, int height) {
    auto& b = backend();
    if (!b.paintPainter || !s) return;
    // Copies just the damaged part that lies within the given size, from the same coordinates in
    // the surface as in the window.
    QRect r = b.paintRect.intersected(QRect(0, 0, width, height));
    b.paintPainter->drawImage(r.topLeft(), qt::surfaceImage(s), r);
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

Rect windowRect() {
    auto* w = backend().main.data();
    if (!w) return {};
    QRect g = w->frameGeometry();
    return {g.left(), g.top(), g.right() + 1, g.bottom() + 1};
}

// Width and height include the window frame, as in windowRect, so the frame's share is taken off
// before the client area is resized, to no less than 1 pixel.
void moveWindow(int x, int y, int width, int height) {
    auto* w = backend().main.data();
    if (!w) return;
    QRect frame = w->frameGeometry(), client = w->geometry();
    int extraW = frame.width() - client.width(), extraH = frame.height() - client.height();
    w->move(x, y);
    w->resize(qMax(1, width - extraW), qMax(1, height - extraH));
}

Point clientSize() {
    auto* w = backend().main.data();
    return w ? Point{w->width(), w->height()} : Point{};
}

void resizeClient(int width, int height) {
    if (auto* w = backend().main.data()) w->resize(width, height);
}

void startWindowDrag() {
    auto* w = backend().main.data();
    // startSystemMove returns true when the desktop has taken over the move, and nothing more is
    // needed here.
    if (!w || !w->windowHandle() || w->windowHandle()->startSystemMove()) return;
    // Without a window manager to move it, the window follows the mouse
    // itself until the button is released.
    w->dragging = true;
    // Pressed at (500, 300) with the window at (400, 280), the offset is (100, 20); when the mouse
    // reaches (510, 305), mouseMoveEvent puts the window at (410, 285).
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
    QPoint g = w->mapToGlobal(QPoint(p.x, p.y));
    return {g.x(), g.y()};
}

Point screenSize() {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return {1024, 768};
    // The size covers the whole virtual desktop, so with several screens side by side it is wider
    // than the primary one.
    QRect g = s->virtualGeometry();
    return {g.width(), g.height()};
}

// Replaces an earlier caret. The new one stays hidden until showCaret.
void createCaret(int width, int height) {
    auto& b = backend();
    if (!b.main) return;
    delete b.caret.data();
    b.caret = new CaretWidget(b.main, width, height);
}

void destroyCaret() {
    auto& b = backend();
    delete b.caret.data();
    b.caret = nullptr;
}

// Sets the count to 0 instead of lowering it, so one call shows the caret however often hideCaret
// ran before.
void showCaret() {
    if (auto* c = backend().caret.data()) {
        c->hideCount = 0;
        c->updateVisibility();
    }
}

void hideCaret() {
    if (auto* c = backend().caret.data()) {
        c->hideCount = 1;
        c->updateVisibility();
    }
}

void setCaretPos(int x, int y) {
    if (auto* c = backend().caret.data()) {
        c->move(x, y);
        c->wake();
    }
}

bool caretVisible() {
    auto* c = backend().caret.data();
    return c && c->hideCount == 0;
}

Point caretPos() {
    auto* c = backend().caret.data();
    return c ? Point{c->x(), c->y()} : Point{-1, -1};
}

// Each id has one repeating QTimer, made on first use. Calling again for a running id restarts it
// with the new interval instead of adding a second timer.
bool setTimer(int id, int ms) {
    auto& b = backend();
    if (!b.app) return false;
    QTimer*& t = b.timers[id];
    if (!t) {
        t = new QTimer;
        t->setTimerType(Qt::PreciseTimer);
        QObject::connect(t, &QTimer::timeout, [id] { dispatch(Event{EventKind::Timer, id}); });
    }
    t->start(ms);
    return true;
}

// The timer is stopped but kept for the next setTimer, so timerInterval still returns its last
// interval; timerActive tells whether it runs.
void killTimer(int id) {
    auto& b = backend();
    auto it = b.timers.find(id);
    if (it != b.timers.end() && it->second) it->second->stop();
}

bool timerActive(int id) {
    auto& b = backend();
    auto it = b.timers.find(id);
    return it != b.timers.end() && it->second && it->second->isActive();
}

int timerInterval(int id) {
    auto& b = backend();
    auto it = b.timers.find(id);
    return it != b.timers.end() && it->second ? it->second->interval() : 0;
}

// Areas are appended and an equal id replaces nothing, so an earlier area goes on winning where
// two overlap.
bool addTooltip(int id, const Rect& r, const std::string& text) {
    auto* w = backend().main.data();
    if (!w) return false;
    w->tips.push_back({id, QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)), qt::toQString(text)});
    return true;
}

bool openTimerWindow(const TimerWindowSpec& spec) {
    auto& b = backend();
    if (!b.app) return false;
    if (b.timerWindow) closeTimerWindow(nullptr);
    auto* w = new TimerWidget(spec.size, spec.face);
    w->move(spec.x, spec.y);
    w->setWindowOpacity(spec.opacity / 255.0);
    QBitmap mask(spec.size, spec.size);
    // Bits of color0 are cut away and bits of color1 stay visible, so the shape is drawn as a
    // filled rectangle without an outline, its corner radii half the ellipse's size.
    mask.fill(Qt::color0);
    QPainter p(&mask);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::color1);
    p.drawRoundedRect(QRect(0, 0, spec.size, spec.size), spec.cornerEllipse / 2.0, spec.cornerEllipse / 2.0);
    // The painter has to let go of the bitmap before setMask uses it.
    p.end();
    w->setMask(mask);
    w->setWindowTitle(qt::toQString(spec.title));
    w->show();
    b.timerWindow = w;
    return true;
}

bool closeTimerWindow(Point* pos) {
    auto& b = backend();
    TimerWidget* w = b.timerWindow.data();
    if (!w) return false;
    // The position and the flag come before close(), which runs closeEvent at once and marks the
    // widget for deletion. The pointer is cleared without waiting for that deletion, so
    // timerWindowOpen is false right away.
    if (pos) *pos = {w->x(), w->y()};
    w->closingByProgram = true;
    w->close();
    b.timerWindow = nullptr;
    return true;
}

bool timerWindowOpen() { return backend().timerWindow != nullptr; }

void invalidateTimerWindow() {
    // The face changes once a minute while it is asked to repaint every
    // second; a translucent window costs the compositor a repaint, so only a
    // changed face is painted again.
    auto* w = backend().timerWindow.data();
    if (!w || !w->face) return;
    // The copy has pixels of its own, so later drawing on the surface cannot change lastPainted
    // along with it. As lastPainted starts out null, the first call paints.
    QImage now = qt::surfaceImage(w->face).copy(0, 0, w->width(), w->height());
    if (now == w->lastPainted) return;
    w->lastPainted = now;
    w->update();
}

std::string timerWindowTitle() {
    auto* w = backend().timerWindow.data();
    return w ? qt::fromQString(w->windowTitle()) : std::string();
}

bool openNoticeWindow(const std::string& text, int opacity) {
    auto& b = backend();
    if (!b.app) return false;
    // One notice is kept at a time: the earlier one closes, and so deletes itself, before the new
    // one takes its place.
    if (b.notice) b.notice->close();
    auto* w = new NoticeWidget(qt::toQString(text));
    w->setWindowOpacity(opacity / 255.0);
    qt::placeOverOwner(w, dlg::Notice, w->units, b.main.data());
    w->show();
    b.notice = w;
    return true;
}

void closeNoticeWindow() {
    auto& b = backend();
    if (b.notice) b.notice->close();
    b.notice = nullptr;
}

bool noticeWindowOpen() { return backend().notice != nullptr; }

}  // namespace plat
