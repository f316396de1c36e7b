// Message boxes, popup menus, the program's dialogs and the file chooser,
// each answerable by a scripted user instead of a person.
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/modal.h"
#include "platform/qt/qt_state.h"
#include "platform/qt/widgets_qt.h"

using plat::qt::backend;
using plat::qt::toQString;

namespace plat {

namespace {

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

int showMessageBox(const MessageBoxSpec& spec, QWidget* owner) {
    MessageBox box(iconOf(spec.flags), toQString(spec.caption), toQString(spec.text), QMessageBox::NoButton, owner);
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

void addItems(QMenu* menu, const std::vector<MenuItem>& items) {
    for (const auto& it : items) {
        switch (it.kind) {
            case MenuItem::Separator: menu->addSeparator(); break;
            case MenuItem::Submenu: addItems(menu->addMenu(toQString(it.text)), it.children); break;
            case MenuItem::Command: {
                QAction* act = menu->addAction(toQString(it.text));
                act->setData(it.id);
                act->setEnabled(!it.grayed);
                break;
            }
        }
    }
}

// Dialog units of the 8-point dialog font, as pixels.
QRect du(int x, int y, int w, int h) { return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8); }

class ProgramDialog : public QDialog {
public:
    ProgramDialog(Dialog& model, QWidget* owner) : QDialog(owner), m(model) {
        // The layouts are in dialog units of an 8-point sans face; the
        // stand-in for it keeps texts inside their places.
        QFont f("Liberation Sans");
        f.setPixelSize(11);
        setFont(f);
    }
    Dialog& m;
    std::map<int, QCheckBox*> checks;
    std::map<int, QWidget*> texts;
    bool escapeCancels = false;
    bool enterPresses = true;
    int defaultId = 1;

    QLabel* label(const QString& t, QRect r, Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter) {
        auto* l = new QLabel(t, this);
        l->setGeometry(r);
        l->setAlignment(a);
        l->setWordWrap(t.contains('\n') || t.size() > 40);
        return l;
    }
    void button(int id, const QString& t, QRect r, bool isDefault = false) {
        auto* b = new QPushButton(t, this);
        b->setGeometry(r);
        b->setDefault(isDefault);
        b->setAutoDefault(false);
        if (isDefault) defaultId = id;
        connect(b, &QPushButton::clicked, this, [this, id] { command(id); });
    }
    void check(int id, QRect r) {
        auto* c = new QCheckBox(this);
        c->setGeometry(r);
        c->setChecked(m.checks[id]);
        checks[id] = c;
    }
    void edit(int id, QRect r, bool digits = false, bool centred = false) {
        auto* e = new QLineEdit(this);
        e->setGeometry(r);
        if (digits) e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
        if (centred) e->setAlignment(Qt::AlignCenter);
        texts[id] = e;
    }
    void combo(int id, QRect r) {
        auto* c = new QComboBox(this);
        c->setGeometry(r);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        QStringList items;
        for (const auto& s : m.lists[id]) items << toQString(s);
        items.sort(Qt::CaseInsensitive);
        c->addItems(items);
        texts[id] = c;
    }
    void multiline(int id, QRect r) {
        auto* e = new QPlainTextEdit(this);
        e->setGeometry(r);
        texts[id] = e;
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
    void reject() override {
        if (escapeCancels) command(IdCancel);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            if (enterPresses) command(defaultId);
            return;
        }
        QDialog::keyPressEvent(e);
    }
};

void buildSettings(ProgramDialog& d) {
    d.setWindowTitle("Settings");
    d.resize(du(0, 0, 162, 155).size());
    d.label("Alarm sound", du(34, 18, 40, 8), Qt::AlignRight | Qt::AlignVCenter);
    d.label("Ticking sound", du(26, 29, 48, 8), Qt::AlignRight | Qt::AlignVCenter);
    d.label("Pomodoro", du(36, 42, 37, 10), Qt::AlignRight | Qt::AlignVCenter);
    d.label("Break (0 = disabled)", du(19, 56, 68, 11), Qt::AlignRight | Qt::AlignVCenter);
    d.label("To-do Sheet Skin", du(16, 90, 57, 10), Qt::AlignRight | Qt::AlignVCenter);
    d.label("Font", du(49, 110, 22, 11), Qt::AlignRight | Qt::AlignVCenter);
    d.check(1004, du(78, 18, 10, 9));
    d.check(1005, du(78, 29, 10, 9));
    d.edit(1006, du(84, 41, 20, 12), true, true);
    d.edit(1009, du(94, 53, 28, 15));
    d.combo(1007, du(77, 88, 42, 12));
    d.combo(1008, du(77, 108, 70, 12));
    d.button(IdOk, "OK", du(31, 134, 34, 14), true);
    d.button(IdCancel, "Cancel", du(71, 134, 33, 14));
    d.escapeCancels = true;
}

void buildNote(ProgramDialog& d) {
    d.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    d.resize(du(0, 0, 242, 132).size());
    d.setStyleSheet("ProgramDialog { border: 1px solid #777; }");
    d.label("This feature records on a file the main events which occurred at run-time during program execution.",
            du(10, 8, 222, 18), Qt::AlignCenter);
    d.label("It can be useful to us when examining a possible malfunction.", du(10, 28, 222, 10), Qt::AlignCenter);
    auto* g = new QGroupBox("Add Your note to Check-Up results (optional), Max 60 chars", &d);
    g->setGeometry(du(10, 42, 222, 62));
    d.multiline(1000, du(18, 54, 206, 44));
    d.button(1001, "Save", du(60, 110, 50, 14), true);
    d.button(1002, "Cancel", du(132, 110, 50, 14));
}

void buildAbout(ProgramDialog& d) {
    d.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    d.resize(du(0, 0, 157, 167).size());
    auto* pic = new QLabel(&d);
    pic->setGeometry(du(0, 7, 154, 142));
    pic->setAlignment(Qt::AlignCenter);
    pic->setPixmap(QPixmap::fromImage(qt::picture(117)));
    d.button(IdOk, "OK", du(58, 150, 40, 11), true);
}

void buildHelp(ProgramDialog& d) {
    d.setWindowTitle("Help");
    d.resize(du(0, 0, 214, 151).size());
    auto* g1 = new QGroupBox("Shortcut Keys", &d);
    g1->setGeometry(du(7, 4, 200, 73));
    d.label("F1 = help", du(26, 18, 49, 9));
    d.label("F2 = Open", du(26, 28, 50, 10));
    d.label("F5 = Start Timer", du(26, 39, 53, 10));
    d.label("F6 = Stop Timer", du(26, 49, 54, 10));
    d.label("F9 = Change Page", du(26, 60, 66, 10));
    d.label("Ctrl + S = save", du(109, 18, 53, 10));
    d.label("Ctrl + T = add a Pomodoro", du(109, 28, 93, 10));
    d.label("Ctrl + I = add an Interruption", du(109, 39, 93, 10));
    auto* g2 = new QGroupBox("Contact the Author", &d);
    g2->setGeometry(du(7, 81, 200, 43));
    d.label("To leave a Comment, Report a Bug\nor Request a New Feature", du(16, 95, 123, 21));
    d.button(1003, "Go to Website", du(146, 92, 53, 24));
    d.button(IdOk, "OK", du(80, 130, 53, 14), true);
}

}  // namespace

int Dialog::messageBox(const MessageBoxSpec& spec) {
    auto& b = backend();
    if (b.unattended) return qt::unattendedAnswer(spec);
    if (b.scripted && b.scripted->messageBox) return b.scripted->messageBox(spec);
    return showMessageBox(spec, QApplication::activeModalWidget());
}

bool Dialog::press(int id) {
    if (!onCommand) {
        result = id;
        return true;
    }
    return onCommand(*this, id);
}

int messageBox(const MessageBoxSpec& spec) {
    auto& b = backend();
    if (b.unattended) return qt::unattendedAnswer(spec);
    if (b.scripted && b.scripted->messageBox) return b.scripted->messageBox(spec);
    if (!b.app) return IdOk;
    return showMessageBox(spec, spec.owned ? b.main.data() : nullptr);
}

int trackPopupMenu(const Menu& menu, Point screen) {
    auto& b = backend();
    if (b.scripted && b.scripted->menu) return b.scripted->menu(menu, screen);
    if (!b.app) return 0;
    QMenu m(b.main.data());
    addItems(&m, menu.items);
    QAction* chosen = m.exec(QPoint(screen.x, screen.y));
    return chosen ? chosen->data().toInt() : 0;
}

int runDialog(Dialog& d) {
    auto& b = backend();
    if (b.scripted && b.scripted->dialog) return b.scripted->dialog(d);
    if (!b.app) return IdCancel;
    ProgramDialog w(d, b.main.data());
    if (d.templateName == "DLG_SETTINGS") buildSettings(w);
    else if (d.templateName == "SalvaLogDlg") buildNote(w);
    else if (d.templateName == "AboutDlg") buildAbout(w);
    else if (d.templateName == "HELPDLG") buildHelp(w);
    w.toWidgets();
    if (d.templateName == "SalvaLogDlg") w.texts[1000]->setFocus();
    if (d.templateName == "AboutDlg") {
        w.show();
        w.raise();
        w.activateWindow();
    }
    d.result = w.exec();
    return d.result;
}

bool chooseOpenFile(const OpenFileSpec& spec, std::string& path, std::string& fileTitle) {
    auto& b = backend();
    if (b.scripted && b.scripted->openFile) return b.scripted->openFile(spec, path, fileTitle);
    if (!b.app) return false;
    QStringList filters;
    for (const auto& [name, patterns] : spec.filters)
        filters << QString("%1 (%2)").arg(toQString(name), toQString(patterns).replace(';', ' '));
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

void setScriptedUser(const ScriptedUser* user) { backend().scripted = user; }

}  // namespace plat
