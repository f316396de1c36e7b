// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLabel>

#include "platform/qt/dialog_layout_qt.h"
#include "platform/qt/qt_state.h"
#include "platform/qt/widgets_qt.h"
#include "platform/testing.h"
#include "platform/window.h"

using plat::qt::backend;

NoticeWidget::NoticeWidget(const QString& text) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A plain QWidget subclass paints the background and border of its style sheet only with this
    // attribute set.
    setAttribute(Qt::WA_StyledBackground);
    const plat::dlg::Dialog& spec = plat::dlg::Notice;
    setFont(plat::qt::dialogFont(spec));
    // The units come from the font, so the font is set first; the label's place and the window's
    // size are both scaled by them.
    units = plat::qt::unitsOf(font());
    const plat::dlg::Control& c = spec.controls[0];
    auto* label = new QLabel(text, this);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(plat::qt::toPixels(units, c.x, c.y, c.w, c.h));
    label->setProperty(plat::qt::TableRowProperty, 0);
    setStyleSheet("NoticeWidget { background: #fffbe6; border: 1px solid #555; }");
    setFixedSize(plat::qt::toPixels(units, 0, 0, spec.w, spec.h).size());
}

namespace plat {

bool openNoticeWindow(const std::string& text, int opacity) {
    auto& b = backend();
    if (!b.app) return false;
    if (b.notice) b.notice->close();
    auto* w = new NoticeWidget(qt::toQString(text));
    // Opacity runs from 0 to 255 here and from 0 to 1 in Qt: 51 gives 0.2.
    w->setWindowOpacity(opacity / 255.0);
    qt::placeOverOwner(w, dlg::Notice, w->units, b.main.data());
    // A passing notice of the program gets no task-bar button of its own.
    w->winId();
    // winId() has just forced the native window into being, which this request needs before
    // show().
    qt::keepOutOfTaskBar(w);
    w->show();
    b.notice = w;
    return true;
}

void closeNoticeWindow() {
    auto& b = backend();
    if (b.notice) b.notice->close();
    // With WA_DeleteOnClose the widget is deleted later, from the event loop, so the pointer is
    // cleared by hand for noticeWindowOpen to answer false at once.
    b.notice = nullptr;
}

bool noticeWindowOpen() { return backend().notice != nullptr; }

}  // namespace plat
