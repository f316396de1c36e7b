// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes, popup menus, the program's dialogs and the file chooser,
// each answerable by a scripted user instead of a person.
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QGridLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QSpacerItem>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include "platform/common/shared.h"
#include "platform/dialogs.h"
#include "platform/modal.h"
#include "platform/qt/dialog_layout_qt.h"
#include "platform/qt/qt_state.h"
#include "platform/qt/widgets_qt.h"
#include "platform/testing.h"

using plat::qt::backend;
using plat::qt::toQString;

namespace plat {

namespace {

// Only the icon bits of the flags are looked at, so the button choice packed into the same value
// has no effect here. Bits that match none of the four icons give a box without one.
QMessageBox::Icon iconOf(int flags) {
    switch (flags & MbIconMask) {
        case MbIconError: return QMessageBox::Critical;
        case MbIconQuestion: return QMessageBox::Question;
        case MbIconWarning: return QMessageBox::Warning;
        case MbIconInformation: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
    }
}

// Keys as in the Windows message box: Enter presses the first button, Escape
// is Cancel, or OK where that is the only button, and a box with only Yes
// and No must be answered with one of them, so there Escape and the close
// box do nothing.
class MessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    // Set for a box with only Yes and No. Left alone, Qt takes the sole button with the No role as
    // the escape button, so Escape or the close box would count as No.
    bool mustAnswer = false;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (mustAnswer && e->matches(QKeySequence::Cancel)) return;
        QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override {
        if (mustAnswer) e->ignore();
        else QMessageBox::closeEvent(e);
    }
};

// Room the window manager's title bar takes beside the caption: its icon,
// its buttons and their margins.
constexpr int TitleBarButtonsRoom = 110;

// A box is as wide as its caption needs in the title bar, as the desktop's
// own boxes are: "Value entered out of range" is longer than its text.
void fitCaption(QMessageBox& box) {
    QFont title = box.font();
    title.setBold(true);
    const int need = QFontMetrics(title).horizontalAdvance(box.windowTitle()) + TitleBarButtonsRoom;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

// Counts a box, menu or dialog as running from before it shows to after
// its run returns.
struct ModalRun {
    ModalRun() { ++backend().modalRuns; }
    ~ModalRun() { --backend().modalRuns; }
    ModalRun(const ModalRun&) = delete;
    ModalRun& operator=(const ModalRun&) = delete;
};

int showMessageBox(const MessageBoxSpec& spec, QWidget* owner) {
    ModalRun run;
    MessageBox box(iconOf(spec.flags), toQString(spec.caption), toQString(spec.text), QMessageBox::NoButton, owner);
    fitCaption(box);
    switch (spec.flags & MbButtonsMask) {
        case MbYesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            box.mustAnswer = true;
            break;
        case MbYesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Ok);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Yes: return IdYes;
        case QMessageBox::No: return IdNo;
        case QMessageBox::Cancel: return IdCancel;
        default: return IdOk;
    }
}

// The context menu's items are chosen with the left button, as on Windows:
// a right click on an item does nothing, one outside the menu closes it.
class ContextMenu : public QMenu {
public:
    using QMenu::QMenu;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton && rect().contains(e->position().toPoint())) {
            e->accept();
            return;
        }
        QMenu::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) {
            e->accept();
            return;
        }
        QMenu::mouseReleaseEvent(e);
    }
};

void addItems(QMenu* menu, const std::vector<MenuItem>& items) {
    for (const auto& it : items) {
        switch (it.kind) {
            case MenuItem::Separator: menu->addSeparator(); break;
            case MenuItem::Submenu: {
                auto* sub = new ContextMenu(toQString(it.text), menu);
                sub->setSeparatorsCollapsible(false);
                menu->addMenu(sub);
                addItems(sub, it.children);
                break;
            }
            case MenuItem::Command: {
                QAction* act = menu->addAction(toQString(it.text));
                act->setData(it.id);
                act->setEnabled(!it.grayed);
                break;
            }
        }
    }
}

// Where a text does not fit the place its table gives it in the stand-in
// face, the control grows away from the edge its text is aligned to, so
// that nothing is cut off.
// A control's face (a check box's square, a field's frame) likewise grows
// about its middle where this toolkit needs more room than the table gives.
QRect grownToFit(QRect r, QSize need, int style, bool growDown = true) {
    if (need.width() > r.width()) {
        int extra = need.width() - r.width();
        // Only the left edge moves, so right-aligned text keeps its right edge.
        if (style & dlg::AlignRight) r.setLeft(r.left() - extra);
        else if (style & dlg::AlignCentre) r.adjust(-extra / 2, 0, extra - extra / 2, 0);
        else r.setRight(r.right() + extra);
    }
    if (need.height() > r.height()) {
        int extra = need.height() - r.height();
        if (growDown) r.setHeight(need.height());
        else r.adjust(0, -extra / 2, 0, extra - extra / 2);
    }
    return r;
}

class ProgramDialog : public QDialog {
public:
    ProgramDialog(Dialog& model, const dlg::Dialog& table, QWidget* owner)
        : QDialog(owner), m(model), spec(table) {
        setFont(qt::dialogFont(spec));
        units = qt::unitsOf(font());
        if (spec.frame == dlg::Frame::Caption) {
            setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
            setWindowTitle(toQString(spec.caption));
        } else {
            setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
            setStyleSheet("ProgramDialog { border: 1px solid #777; }");
        }
        setFixedSize(px(0, 0, spec.w, spec.h).size());
        for (std::size_t i = 0; i < spec.controls.size(); ++i) build(spec.controls[i], static_cast<int>(i));
    }
    Dialog& m;
    const dlg::Dialog& spec;
    qt::DialogUnits units;
    std::map<int, QCheckBox*> checks;
    std::map<int, QWidget*> texts;
    std::map<int, QWidget*> byId;  // every control with an id of its own
    int defaultId = 0;

    QRect px(int x, int y, int w, int h) const { return qt::toPixels(units, x, y, w, h); }

    void build(const dlg::Control& c, int row) {
        QRect r = px(c.x, c.y, c.w, c.h);
        QString text = toQString(c.text);
        QFontMetrics fm(font());
        QWidget* w = nullptr;
        switch (c.kind) {
            case dlg::Kind::Label: {
                auto* l = new QLabel(text, this);
                l->setAlignment(c.style & dlg::AlignCentre ? Qt::AlignCenter
                                : c.style & dlg::AlignRight ? Qt::AlignRight | Qt::AlignTop
                                                            : Qt::AlignLeft | Qt::AlignTop);
                QSize need = fm.size(0, text);
                if (need.width() > r.width() && r.height() >= 2 * fm.height() && !text.contains('\n')) {
                    // A sentence in a place of several lines wraps inside it,
                    // as the desktop's texts do.
                    l->setWordWrap(true);
                    need = QSize(r.width(), l->heightForWidth(r.width()));
                }
                r = grownToFit(r, need, c.style);
                w = l;
                break;
            }
            case dlg::Kind::CheckBox: {
                auto* b = new QCheckBox(text, this);
                QSize box(b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b),
                          b->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, b));
                r = grownToFit(r, box, dlg::AlignCentre, false);
                checks[c.id] = b;
                w = b;
                break;
            }
            case dlg::Kind::Edit: {
                if (c.style & dlg::MultiLine) {
                    auto* e = new QPlainTextEdit(this);
                    e->setTabChangesFocus(true);
                    e->installEventFilter(this);
                    w = e;
                } else {
                    auto* e = new QLineEdit(this);
                    if (c.style & dlg::DigitsOnly)
                        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
                    if (c.style & dlg::AlignCentre) e->setAlignment(Qt::AlignCenter);
                    // Room for a line of text inside the frame and the field's margin.
                    int frame = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e);
                    r = grownToFit(r, QSize(r.width(), fm.height() + 2 * frame + 2), c.style, false);
                    w = e;
                }
                texts[c.id] = w;
                break;
            }
            case dlg::Kind::Combo: {
                auto* b = new QComboBox(this);
                b->setEditable(true);
                b->setInsertPolicy(QComboBox::NoInsert);
                b->setSizeAdjustPolicy(QComboBox::AdjustToContents);
                QStringList items;
                for (const auto& s : m.lists[c.id]) items << toQString(s);
                items.sort(Qt::CaseInsensitive);
                b->addItems(items);
                // The table's height includes the open list; closed, the
                // box is as high as its face needs, and wide enough for
                // its longest entry.
                r.setHeight(b->sizeHint().height());
                r = grownToFit(r, QSize(b->sizeHint().width(), r.height()), c.style);
                texts[c.id] = b;
                w = b;
                break;
            }
            case dlg::Kind::Button:
            case dlg::Kind::DefaultButton: {
                auto* b = new QPushButton(text, this);
                bool isDefault = c.kind == dlg::Kind::DefaultButton;
                b->setDefault(isDefault);
                b->setAutoDefault(false);
                if (isDefault) defaultId = c.id;
                int id = c.id;
                connect(b, &QPushButton::clicked, this, [this, id] { command(id); });
                QSize need = fm.size(Qt::TextShowMnemonic, text) + QSize(8, 4);
                r = grownToFit(r, need, dlg::AlignCentre);
                w = b;
                break;
            }
            case dlg::Kind::GroupBox: {
                w = new QGroupBox(text, this);
                r = grownToFit(r, QSize(fm.horizontalAdvance(text) + 16, r.height()), c.style);
                break;
            }
            case dlg::Kind::Picture: {
                auto* l = new QLabel(this);
                l->setAlignment(Qt::AlignCenter);
                // At the screen's resolution, from the copy drawn for it.
                const qreal ratio = devicePixelRatioF();
                QImage picture = ratio == 1.0 ? qt::picture(c.picture) : qt::scaledPicture(c.picture, ratio, 1 << 20);
                if (ratio != 1.0 && !picture.isNull()) {
                    // A label draws a picture of a ratio above 1 that is larger
                    // than itself from a place off by half the cut margin, the
                    // logical pixels taken as device pixels. The part shown at
                    // ratio 1, the picture's middle, is cut out here instead.
                    const QRect whole(0, 0, int(std::lround(picture.width() / ratio)),
                                      int(std::lround(picture.height() / ratio)));
                    const QRect part = whole & QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, r.size(), whole);
                    const int left = qt::toDevice(part.left(), ratio), top = qt::toDevice(part.top(), ratio);
                    picture = picture.copy(left, top, qt::toDevice(part.left() + part.width(), ratio) - left,
                                           qt::toDevice(part.top() + part.height(), ratio) - top);
                }
                QPixmap shown = QPixmap::fromImage(picture);
                shown.setDevicePixelRatio(ratio);
                l->setPixmap(shown);
                w = l;
                break;
            }
        }
        w->setGeometry(r);
        w->setProperty(qt::TableRowProperty, row);
        if (c.id != dlg::NoId) byId[c.id] = w;
    }
    void toWidgets() {
        for (auto& [id, c] : checks) c->setChecked(m.checks[id]);
        for (auto& [id, w] : texts) {
            QString t = toQString(m.texts[id]);
            if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(t);
            else if (auto* c = qobject_cast<QComboBox*>(w)) {
                c->setEditText(t);
                c->lineEdit()->setCursorPosition(0);  // show the start of a long name
            }
            else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setPlainText(t);
        }
    }
    void fromWidgets() {
        for (auto& [id, c] : checks) m.checks[id] = c->isChecked();
        for (auto& [id, w] : texts) {
            QString t;
            if (auto* e = qobject_cast<QLineEdit*>(w)) t = e->text();
            else if (auto* c = qobject_cast<QComboBox*>(w)) t = c->currentText();
            else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) t = p->toPlainText();
            m.texts[id] = qt::fromQString(t);
        }
    }
    void command(int id) {
        fromWidgets();
        if (m.press(id)) done(m.result);
        else toWidgets();
    }
    void pressDefault() {
        if (defaultId) command(defaultId);
    }
    void focusFirst() {
        for (QWidget* c : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if ((c->focusPolicy() & Qt::TabFocus) && c->isEnabled()) {
                c->setFocus();
                return;
            }
    }
    // Enter presses the push button that has the keyboard, and the default
    // button when the keyboard is elsewhere, as in the Windows dialogs.
    void pressForEnter() {
        if (auto* b = qobject_cast<QPushButton*>(focusWidget()); b && b->isEnabled()) {
            b->click();
            return;
        }
        pressDefault();
    }
    void reject() override {
        if (spec.escapeId != dlg::NoId) command(spec.escapeId);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            pressForEnter();
            return;
        }
        QDialog::keyPressEvent(e);
    }
    // Enter in a wrapping field is the default button too: the field holds
    // one line.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                pressDefault();
                return true;
            }
        }
        return QDialog::eventFilter(o, e);
    }
    void showEvent(QShowEvent* e) override {
        QDialog::showEvent(e);
        qt::keepOnScreen(this);
    }
};

}  // namespace

// The box a dialog raises. Its owner is the modal window now active, so it appears above the
// dialog and not just above the main window. An unattended run is answered first, before any
// scripted user is asked.
int Dialog::messageBox(const MessageBoxSpec& spec) {
    auto& b = backend();
    if (b.unattended) return common::unattendedAnswer(spec);
    if (b.scripted && b.scripted->messageBox) return b.scripted->messageBox(spec);
    return showMessageBox(spec, QApplication::activeModalWidget());
}

int messageBox(const MessageBoxSpec& spec) {
    qt::releaseRepaints(false);
    auto& b = backend();
    if (b.unattended) return common::unattendedAnswer(spec);
    if (b.scripted && b.scripted->messageBox) return b.scripted->messageBox(spec);
    // Without an application object no widget can be made, so the answer is OK whatever the
    // buttons.
    if (!b.app) return IdOk;
    return showMessageBox(spec, spec.owned ? b.main.data() : nullptr);
}

int trackPopupMenu(const Menu& menu, Point screen) {
    qt::releaseRepaints(false);
    auto& b = backend();
    if (b.scripted && b.scripted->menu) return b.scripted->menu(menu, screen);
    if (!b.app) return 0;
    ModalRun run;
    ContextMenu m(b.main.data());
    // The menu shows its separators as built: two in a row stay two.
    m.setSeparatorsCollapsible(false);
    addItems(&m, menu.items);
    QAction* chosen = m.exec(QPoint(screen.x, screen.y));
    return chosen ? chosen->data().toInt() : 0;
}

int runDialog(Dialog& d) {
    qt::releaseRepaints(false);
    auto& b = backend();
    if (b.scripted && b.scripted->dialog) return b.scripted->dialog(d);
    if (!b.app) return IdCancel;
    const dlg::Dialog* table = dlg::dialogNamed(d.templateName);
    if (!table) return IdCancel;
    ModalRun run;
    ProgramDialog w(d, *table, b.main.data());
    w.toWidgets();
    qt::placeOverOwner(&w, *table, w.units, b.main.data());
    // The keyboard starts where the table says, or else on the first
    // control that takes it, as a dialog template gives it.
    if (table->focusId != dlg::NoId && w.byId.count(table->focusId)) w.byId[table->focusId]->setFocus();
    else w.focusFirst();
    if (table == &dlg::About) {
        // Shown before the modal loop starts, so modal from the start.
        w.setWindowModality(Qt::ApplicationModal);
        w.show();
        w.raise();
        w.activateWindow();
    }
    d.result = w.exec();
    return d.result;
}

bool chooseOpenFile(const OpenFileSpec& spec, std::string& path, std::string& fileTitle) {
    qt::releaseRepaints(false);
    auto& b = backend();
    if (b.scripted && b.scripted->openFile) return b.scripted->openFile(spec, path, fileTitle);
    if (!b.app) return false;
    QStringList filters;
    for (const auto& [name, patterns] : spec.filters) {
        // A name that already shows its patterns ("All Files (*.*)") keeps
        // them once; the chooser reads the patterns from the parentheses.
        QString shown = toQString(name), list = toQString(patterns).replace(';', ' ');
        filters << (shown.endsWith("(" + list + ")") ? shown : QString("%1 (%2)").arg(shown, list));
    }
    ModalRun run;
    QFileDialog dlg(b.main.data(), toQString(spec.title), QString::fromStdString(spec.initialDir));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilters(filters);
    dlg.setDefaultSuffix(QString::fromStdString(spec.defaultExt));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    QString chosen = dlg.selectedFiles().first();
    path = chosen.toStdString();
    fileTitle = QFileInfo(chosen).fileName().toStdString();
    return true;
}

// Only the pointer is kept, so the object must live until it is replaced. Null hands the answers
// back to the person at the screen, and a handler left empty does so for its own kind of window.
void setScriptedUser(const ScriptedUser* user) { backend().scripted = user; }

}  // namespace plat
