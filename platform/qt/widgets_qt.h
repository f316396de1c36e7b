// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt widgets behind the main window, the caret, the floating timer
// window and the notice window. They only translate events; the program's
// dispatcher decides everything.
#pragma once
#include <QLabel>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include "platform/qt/dialog_layout_qt.h"
#include "platform/surface.h"

class QFontMetrics;
class QHelpEvent;

namespace plat::qt {
// A rounded rectangle as the desktop's regions cut it (right and bottom
// edges exclusive); an ellipse as large as the rectangle gives a circle.
QRegion roundRectRegion(const QRect& r, int ellipseWidth, int ellipseHeight);
// Breaks the lines of a text at blanks so that none is wider than width
// pixels, where a single word allows.
QString wrapToWidth(const QString& text, const QFontMetrics& fm, int width);
}  // namespace plat::qt

class MainWidget : public QWidget {
    Q_OBJECT
public:
    MainWidget();
    struct TipArea {
        int id;
        QRect rect;
        QString text;
    };
    QList<TipArea> tips;
    bool closing = false;
    bool dragging = false;  // moved by the program, without a window manager
    QPoint dragOffset;
    QPoint pressedAt;  // screen point of the last mouse press
    bool iconGiven = false;
    // Text an input method is composing, shown at the caret until it is
    // committed (or given up).
    QPointer<QLabel> preedit;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    void showTip(QHelpEvent* he);
};

class CaretWidget : public QWidget {
    Q_OBJECT
public:
    explicit CaretWidget(QWidget* parent, int w, int h);
    bool made = false;  // between createCaret and destroyCaret
    int hideCount = 1;  // 1 hidden, 0 shown; a new caret is hidden until shown
    void updateVisibility();
    // Restarts the blinking after the caret moved or was shown.
    void wake();
    QRect sheetRect;  // where the caret stands, in the sheet's pixels

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QTimer blink;
    bool phase = true;
    int blinksLeft = 0;
    QImage face;
};

namespace plat::qt {
// Makes the main window's caret widget, shown and painting nothing until a
// caret is made (createCaret).
void makeCaretWidget();
}  // namespace plat::qt

class TimerWidget : public QWidget {
    Q_OBJECT
public:
    TimerWidget(int size, const plat::Surface* face);
    static constexpr int TipWidth = 150;  // the tooltip breaks its lines here
    const plat::Surface* face;
    QImage lastPainted;  // the face as last asked to paint

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

public:
    bool closingByProgram = false;
    bool moveAsked = false;  // the window manager was asked to drag it

private:
    void showTip(QHelpEvent* he);
};

class NoticeWidget : public QWidget {
    Q_OBJECT
public:
    explicit NoticeWidget(const QString& text);
    plat::qt::DialogUnits units;
};
