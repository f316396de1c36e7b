// SPDX-License-Identifier: GPL-3.0-or-later
// The program's real dialogs as the window side builds them from the shared
// tables, on Qt's offscreen platform: every control where its table puts it,
// with its id's value and its text, nothing cut off, and keys that go in as
// real key events.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include "app/core/dispatch.h"
#include "platform/dialogs.h"
#include "platform/qt/dialog_layout_qt.h"
#include "platform/qt/qt_state.h"
#include "platform/qt/widgets_qt.h"
#include "platform/window.h"
#include "tests/harness.h"

namespace fs = std::filesystem;
namespace dlg = plat::dlg;

namespace {

// The dialog font's units, worked out from the font the dialog really has.
struct Units {
    // Both in pixels: w is the average letter width, rounded, and h the full line height. One
    // table unit is a quarter of w across and an eighth of h down.
    int w, h;
};

// The 52 letters' width divided by 26 is twice the average, so adding 1 before halving rounds to
// the nearest pixel. Letters 390 wide together give 390 / 26 = 15, then 16 / 2 = 8.
Units unitsOf(const QFont& f) {
    QFontMetrics fm(f);
    int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(letters / 26 + 1) / 2, fm.height()};
}

// Adding half the divisor before dividing rounds to nearest: 5 units at w = 7 are (35 + 2) / 4 =
// 9, for an exact 8.75.
int toX(int units, const Units& u) { return (units * u.w + 2) / 4; }
int toY(int units, const Units& u) { return (units * u.h + 4) / 8; }
// Rounds the two edges, not the position and the size, so that controls that touch in the table
// also touch in pixels. With u.w = 7 a control at x 2 of width 1 runs from toX(2) = 4 to toX(3) =
// 5 and is one pixel wide, though toX(1) alone is 2. The minus 1 is there because a QRect made
// from two points includes the second one.
QRect px(const Units& u, int x, int y, int w, int h) {
    return QRect(QPoint(toX(x, u), toY(y, u)), QPoint(toX(x + w, u) - 1, toY(y + h, u) - 1));
}

QWidget* mainWidget() { return plat::qt::backend().main.data(); }

// The property holds the index into the table's controls. Check that it is valid first: a missing
// property reads as 0 and would pass for row 0.
const dlg::Control& rowOf(const dlg::Dialog& t, const QWidget* w) {
    return t.controls[static_cast<std::size_t>(w->property(plat::qt::TableRowProperty).toInt())];
}

// The widget of a table row with an id.
template <class W>
W* controlWithId(QWidget& dialog, const dlg::Dialog& t, int id) {
    // The search goes through all levels, so it also meets widgets that Qt makes inside others,
    // such as a combo box's line edit. Without the row property these are passed over.
    for (QWidget* w : dialog.findChildren<QWidget*>())
        if (w->property(plat::qt::TableRowProperty).isValid() && rowOf(t, w).id == id) return qobject_cast<W*>(w);
    // Null stands for two things: no control has the id, or the one that has it is not a W.
    // Callers check for it before they touch the control.
    return nullptr;
}

// Every control of the table is there once, of its kind, with its text, at
// its place, and shows all of its text.
void expectBuiltFromTable(QWidget& dialog, const dlg::Dialog& t) {
    SCOPED_TRACE(t.templateName);
    Units u = unitsOf(dialog.font());
    // The table's size is that of the inside of the dialog; size() leaves the window frame out as
    // well.
    EXPECT_EQ(dialog.size(), px(u, 0, 0, t.w, t.h).size());
    // A failed ASSERT leaves this function only. The calling test goes on, so a dialog under test
    // still gets the key or click that closes it.
    ASSERT_TRUE(mainWidget());
    // The table's x and y count from the top left of the main window's inside, not from the
    // screen. The width and height of 1 are only there to fill px's parameters, as topLeft() drops
    // them.
    EXPECT_EQ(dialog.pos(), mainWidget()->mapToGlobal(QPoint(0, 0)) + px(u, t.x, t.y, 1, 1).topLeft());
    QFontMetrics fm(dialog.font());
    // Catches a row built twice at the insert, and a row not built at all by the count after the
    // loop.
    std::set<int> rowsSeen;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        QVariant row = w->property(plat::qt::TableRowProperty);
        if (!row.isValid()) continue;
        EXPECT_TRUE(rowsSeen.insert(row.toInt()).second) << "row " << row.toInt() << " twice";
        const dlg::Control& c = rowOf(t, w);
        QString text = QString::fromLatin1(c.text);
        // geometry() is relative to the parent widget, so it can be compared with the table only
        // where a control is a direct child of the dialog. This goes for controls standing in a
        // group box too.
        QRect want = px(u, c.x, c.y, c.w, c.h), got = w->geometry();
        SCOPED_TRACE(text.toStdString() + " id " + std::to_string(c.id));
        EXPECT_TRUE(dialog.rect().contains(got)) << "inside the dialog";
        switch (c.kind) {
            case dlg::Kind::Label: {
                auto* l = qobject_cast<QLabel*>(w);
                ASSERT_TRUE(l);
                EXPECT_EQ(l->text(), text);
                // A label may grow downwards but not upwards, so the top is compared exactly and
                // the height only from below.
                EXPECT_EQ(got.top(), want.top());
                // A text wider than its place in this face grows away from
                // the edge it is aligned to.
                if (c.style & dlg::AlignRight) EXPECT_EQ(got.right(), want.right());
                else if (c.style & dlg::AlignCentre) EXPECT_NEAR(got.center().x(), want.center().x(), 1);
                else EXPECT_EQ(got.left(), want.left());
                EXPECT_GE(got.width(), want.width());
                EXPECT_GE(got.height(), want.height());
                // Wrapped text has no width of its own to measure, so the label is asked how high
                // the text gets at the width it really has.
                if (l->wordWrap()) EXPECT_LE(l->heightForWidth(got.width()), got.height());
                else {
                    // With flags 0 line breaks count: the width is that of the widest line and the
                    // height that of all lines together.
                    EXPECT_LE(fm.size(0, text).width(), got.width()) << "cut off";
                    EXPECT_LE(fm.size(0, text).height(), got.height()) << "cut off";
                }
                break;
            }
            case dlg::Kind::CheckBox: {
                ASSERT_TRUE(qobject_cast<QCheckBox*>(w));
                // QRect::center() rounds down, so growth by an odd number of pixels can move it by
                // one. From 10 to 19 the centre is 14, from 10 to 20 it is 15.
                EXPECT_NEAR(got.center().x(), want.center().x(), 1);
                EXPECT_NEAR(got.center().y(), want.center().y(), 1);
                EXPECT_GE(got.width(), want.width());
                EXPECT_GE(got.height(), want.height());
                // What must fit here is the tick square, whose size comes from the style and not
                // from the table.
                EXPECT_LE(w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w), got.width());
                EXPECT_LE(w->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, w), got.height());
                break;
            }
            case dlg::Kind::Edit: {
                // A multi-line field fills its place exactly. A single-line one may become higher
                // than the table says when the font needs it, and then grows evenly about its
                // middle.
                if (c.style & dlg::MultiLine) {
                    ASSERT_TRUE(qobject_cast<QPlainTextEdit*>(w));
                    EXPECT_EQ(got, want);
                } else {
                    ASSERT_TRUE(qobject_cast<QLineEdit*>(w));
                    EXPECT_EQ(got.left(), want.left());
                    EXPECT_EQ(got.width(), want.width());
                    EXPECT_NEAR(got.center().y(), want.center().y(), 1);
                    EXPECT_GE(got.height(), want.height());
                    int frame = w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
                    // The frame counts at the top and at the bottom, with two more pixels taken
                    // off. A field 22 high with a frame of 2 leaves 22 - 4 - 2 = 16, so a font up
                    // to 16 high passes.
                    EXPECT_LE(fm.height(), got.height() - 2 * frame - 2) << "text cut off";
                }
                break;
            }
            case dlg::Kind::Combo: {
                auto* b = qobject_cast<QComboBox*>(w);
                ASSERT_TRUE(b);
                // lineEdit(), used below to measure the room for the text, exists only in an
                // editable combo box.
                EXPECT_TRUE(b->isEditable());
                // The table's height counts the open list; closed it is lower.
                EXPECT_EQ(got.topLeft(), want.topLeft());
                EXPECT_GE(got.width(), want.width());
                EXPECT_LE(got.height(), want.height());
                EXPECT_LE(b->minimumSizeHint().height(), got.height());
                // Goes through the whole list, not just the current entry, since any of them can
                // be chosen and then has to fit the field.
                for (int i = 0; i < b->count(); ++i)
                    EXPECT_LE(fm.horizontalAdvance(b->itemText(i)), b->lineEdit()->width()) << b->itemText(i).toStdString();
                break;
            }
            case dlg::Kind::Button:
            case dlg::Kind::DefaultButton: {
                auto* b = qobject_cast<QPushButton*>(w);
                ASSERT_TRUE(b);
                EXPECT_EQ(b->text(), text);
                EXPECT_EQ(b->isDefault(), c.kind == dlg::Kind::DefaultButton);
                EXPECT_NEAR(got.center().x(), want.center().x(), 1);
                EXPECT_GE(got.width(), want.width());
                EXPECT_GE(got.height(), want.height());
                // The style knows how much of a button its border and padding take. The option
                // describes this button to it, and the contents rectangle that comes back is the
                // room left for the text.
                QStyleOptionButton opt;
                opt.initFrom(b);
                opt.rect = b->rect();
                QRect inside = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
                // With this flag the ampersand that marks the Alt key is not measured as a
                // character, just as it is not drawn.
                QSize need = fm.size(Qt::TextShowMnemonic, text);
                EXPECT_LE(need.width(), inside.width()) << "cut off";
                EXPECT_LE(need.height(), inside.height()) << "cut off";
                break;
            }
            case dlg::Kind::GroupBox: {
                auto* g = qobject_cast<QGroupBox*>(w);
                ASSERT_TRUE(g);
                EXPECT_EQ(g->title(), text);
                EXPECT_EQ(got.topLeft(), want.topLeft());
                // A group box may widen for its title, but its height has to stay, because other
                // controls stand inside and below it by the table.
                EXPECT_GE(got.width(), want.width());
                EXPECT_EQ(got.height(), want.height());
                EXPECT_LT(fm.horizontalAdvance(text), got.width());
                break;
            }
            case dlg::Kind::Picture: {
                auto* l = qobject_cast<QLabel*>(w);
                ASSERT_TRUE(l);
                EXPECT_EQ(got, want);
                // A label without its picture would still have the right geometry, so the pixmap
                // is checked by itself.
                EXPECT_FALSE(l->pixmap().isNull());
                break;
            }
        }
    }
    // The set holds each row once, so equal counts mean that no row of the table is missing.
    EXPECT_EQ(rowsSeen.size(), t.controls.size());
    // A control that grew to show all of its text covers no other.
    QList<QWidget*> controls;
    // Group boxes are left out because they are meant to enclose other controls.
    for (QWidget* w : dialog.findChildren<QWidget*>())
        if (w->property(plat::qt::TableRowProperty).isValid() && !qobject_cast<QGroupBox*>(w)) controls << w;
    // Starting j after i compares each pair once and no control with itself.
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << "row " << controls[i]->property(plat::qt::TableRowProperty).toInt() << " covers row "
                << controls[j]->property(plat::qt::TableRowProperty).toInt();
}

// Tests here first hand their checks to onDialog and then send the command that opens the dialog.
// The order matters: a modal dialog keeps the command from returning until it is closed, so the
// checks have to run from a timer inside the dialog's own event loop. A test sets a flag in its
// checks to prove that they ran.
class DialogsTest : public KlemmoraTest {
protected:
    void SetUp() override {
        KlemmoraTest::SetUp();
        makeWorkFolders();
        // A fixed time makes the name of the log file known in advance; see reportPath.
        setClock(2011, 6, 3, 9, 5);
        startProgram();
        plat::showMainWindow();
        // Dialogs are the real ones; message boxes are still answered by script.
        user.dialog = nullptr;
    }
    // Runs f on the real modal dialog once it is up; f must close it.
    void onDialog(std::function<void(QDialog&)> f) {
        // The timer has no parent and deletes itself on both ways out of the handler. The tick
        // count is shared because the handler holds its captures as constants and could not change
        // a plain number.
        auto* poll = new QTimer;
        poll->setInterval(10);
        auto ticks = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, [poll, f, ticks] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // As a person would, wait until the dialog is up and has the keyboard.
            if (!d || !d->isVisible() || !d->isActiveWindow()) {
                // 500 ticks of 10 ms give the dialog about five seconds to come up before the test
                // fails.
                if (++*ticks < 500) return;
                ADD_FAILURE() << "no modal dialog came up";
                poll->stop();
                poll->deleteLater();
                // Closes whatever dialog is open but never became active. Otherwise its event loop
                // would go on and the command that opened it would not return.
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* open = qobject_cast<QDialog*>(w); open && open->isVisible()) open->done(0);
                return;
            }
            // Stopped before f runs: should f let events through, another tick would call f a
            // second time. The timer is in the middle of its own signal here, so it is deleted
            // later and not at once.
            poll->stop();
            poll->deleteLater();
            // The dialog may be destroyed long before the three seconds are over. QPointer turns
            // null then, where a plain pointer would dangle.
            QPointer<QDialog> open(d);
            f(*d);
            // A dialog the checks failed to close would hang the test.
            QTimer::singleShot(3000, [open] {
                if (!open || !open->isVisible()) return;
                ADD_FAILURE() << "the dialog is still open";
                open->done(0);
            });
        });
        // Returns at once. Nothing is looked at until the event loop runs, which the command sent
        // next sees to.
        poll->start();
    }
    // Made from the clock set in SetUp: 2011, month 6 and day 3 without leading zeros, then 09:05
    // as four digits.
    std::string reportPath() { return path("201163_0905_Klemmorav1.5.1.txt"); }
};

}  // namespace

// Goes the whole way round: settings into the controls, real input, and back into the settings on
// Enter. The two minute values differ, so fields filled the wrong way round would show.
TEST_F(DialogsTest, SettingsDialogShowsTheSettingsInItsControlsAndEnterTakesThem) {
    a().settings.playalarm = true;
    a().settings.playticking = false;
    a().settings.pomtimerminutes = 31;
    a().settings.breaktimerminutes = 4;
    a().settings.skin = "white";
    a().settings.font = "Arial";
    bool seen = false;
    onDialog([&](QDialog& d) {
        seen = true;
        expectBuiltFromTable(d, dlg::Settings);
        EXPECT_EQ(d.windowTitle(), "Settings");
        auto* alarm = controlWithId<QCheckBox>(d, dlg::Settings, dlg::SettingsAlarm);
        auto* ticking = controlWithId<QCheckBox>(d, dlg::Settings, dlg::SettingsTicking);
        auto* pom = controlWithId<QLineEdit>(d, dlg::Settings, dlg::SettingsPomodoro);
        auto* brk = controlWithId<QLineEdit>(d, dlg::Settings, dlg::SettingsBreak);
        auto* skin = controlWithId<QComboBox>(d, dlg::Settings, dlg::SettingsSkin);
        auto* font = controlWithId<QComboBox>(d, dlg::Settings, dlg::SettingsFont);
        // A bare return would leave the modal dialog open, so it is closed by hand before the
        // checks are given up.
        if (!alarm || !ticking || !pom || !brk || !skin || !font) {
            ADD_FAILURE() << "a control is missing";
            d.done(0);
            return;
        }
        EXPECT_TRUE(alarm->isChecked());
        EXPECT_FALSE(ticking->isChecked());
        EXPECT_EQ(pom->text(), "31");
        EXPECT_EQ(brk->text(), "4");
        EXPECT_EQ(skin->currentText(), "white");
        EXPECT_EQ(font->currentText(), "Arial");
        EXPECT_EQ(font->count(), 4);
        EXPECT_EQ(font->itemText(0), "Arial");  // the list is sorted
        QTest::mouseClick(ticking, Qt::LeftButton);
        // With the old value selected the first digit replaces it. The x is refused, so "4x0"
        // leaves 40.
        pom->selectAll();
        QTest::keyClicks(pom, "4x0");  // only digits go in
        // Enter goes to the edit field, not to a button, so this also shows that the key gets from
        // there to the dialog.
        QTest::keyClick(pom, Qt::Key_Return);
    });
    command(CmdSettings);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(a().settings.playticking);
    EXPECT_EQ(a().settings.pomtimerminutes, 40u);
    // The field nobody touched comes back with the value it was filled with.
    EXPECT_EQ(a().settings.breaktimerminutes, 4u);
}

// Neither Escape nor close() may end this dialog. Each is tried and must leave it visible before
// Enter is.
TEST_F(DialogsTest, HelpBoxStaysOpenOnEscapeAndClosesOnEnter) {
    bool seen = false;
    onDialog([&](QDialog& d) {
        seen = true;
        expectBuiltFromTable(d, dlg::Help);
        EXPECT_EQ(d.windowTitle(), "Help");
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible());
        d.close();  // the caption's close box
        EXPECT_TRUE(d.isVisible());
        QTest::keyClick(&d, Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
    });
    command(CmdQuickHelp);
    EXPECT_TRUE(seen);
    // Closing the box with Enter must not open the website; only the button below does.
    EXPECT_TRUE(urlsOpened.empty());

    // Nothing in these checks closes the dialog, so the click on the button has to. If it did not,
    // the three-second guard in onDialog would report it.
    onDialog([&](QDialog& d) {
        auto* site = controlWithId<QPushButton>(d, dlg::Help, dlg::HelpWebsite);
        if (site) QTest::mouseClick(site, Qt::LeftButton);
        else ADD_FAILURE() << "no Go to Website button";
    });
    command(CmdQuickHelp);
    EXPECT_EQ(urlsOpened, std::vector<std::string>{"https://klemmora.org/SendComment.html"});
}

TEST_F(DialogsTest, AboutBoxClosesWithAltOButNotWithEscape) {
    bool seen = false;
    onDialog([&](QDialog& d) {
        seen = true;
        expectBuiltFromTable(d, dlg::About);
        EXPECT_TRUE(d.windowFlags() & Qt::FramelessWindowHint);
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible());
        // Alt+O reaches the button through the marked letter in its text, although the key is sent
        // to the dialog.
        QTest::keyClick(&d, Qt::Key_O, Qt::AltModifier);
        EXPECT_TRUE(eventually([&d] { return !d.isVisible(); }));  // the button shows itself pressed for a moment
    });
    command(CmdAbout);
    EXPECT_TRUE(seen);
}

// Enter, also inside the note field, saves; the note is one line.
TEST_F(DialogsTest, EnterInTheNoteFieldSavesTheNoteAsOneLine) {
    // The text is typed key by key, then pasted is put in behind it, then the given Enter key is
    // pressed; Key_Enter is the one on the number pad. note is how the log must begin. Of the 70
    // digits typed 60 are kept, and the line break in the pasted text becomes a blank.
    struct Case {
        const char* typed;
        Qt::Key enter;
        const char* pasted;
        std::string note;
    };
    const Case cases[] = {
        {"abc", Qt::Key_Return, "", "abc\r\n"},
        {"", Qt::Key_Enter, "", "\r\n"},
        {"0123456789012345678901234567890123456789012345678901234567890123456789", Qt::Key_Return, "",
         "012345678901234567890123456789012345678901234567890123456789\r\n"},
        {"two", Qt::Key_Return, " lines\nof paste", "two lines of paste\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The clock stands still, so every case writes to the same path. A log left by the case
        // before could pass for this one's.
        fs::remove(reportPath());
        boxes.clear();
        bool seen = false;
        onDialog([&](QDialog& d) {
            seen = true;
            expectBuiltFromTable(d, dlg::Note);
            auto* field = controlWithId<QPlainTextEdit>(d, dlg::Note, dlg::NoteText);
            if (!field) {
                ADD_FAILURE() << "no note field";
                d.done(0);
                return;
            }
            // Nothing has clicked the field, so the dialog itself must have given it the keyboard.
            EXPECT_TRUE(field->hasFocus());
            QTest::keyClicks(field, c.typed);
            // Goes straight into the document without key events, as a paste does, so a limit kept
            // only in the key handling would miss it.
            if (*c.pasted) field->insertPlainText(c.pasted);
            QTest::keyClick(field, Qt::Key_Escape);  // does nothing
            EXPECT_TRUE(d.isVisible());
            QTest::keyClick(field, c.enter);
            EXPECT_FALSE(d.isVisible());
        });
        command(CmdCheckUp);
        ASSERT_TRUE(seen);
        std::string report = readAll(reportPath());
        // The three extra characters take in the dashes that must follow at once. For "abc" the
        // first 5 + 3 = 8 characters are compared, so text beyond the 60 allowed would push the
        // dashes away and fail.
        EXPECT_EQ(report.substr(0, c.note.size() + 3), c.note + "---");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Log file saved");
    }
}

TEST_F(DialogsTest, UpdateNoticeStandsAtItsPlaceOverTheWindow) {
    // The notice is opened directly and does not block, so it is checked here without onDialog.
    ASSERT_TRUE(plat::openNoticeWindow(dlg::Notice.controls[0].text, 102));
    QWidget* notice = plat::qt::backend().notice.data();
    ASSERT_TRUE(notice);
    expectBuiltFromTable(*notice, dlg::Notice);
    // 102 of 255 is an opacity of 0.4. The tolerance allows for a window system that stores it in
    // coarser steps.
    EXPECT_NEAR(notice->windowOpacity(), 102 / 255.0, 0.01);
}

TEST_F(DialogsTest, DialogsNearTheScreenEdgeStayOnTheScreen) {
    // Dialogs are placed relative to the main window, so moving it far out would take them off the
    // screen too, unless they are brought back.
    mainWidget()->move(5000, 5000);
    QRect screen = mainWidget()->screen()->availableGeometry();
    bool seen = false;
    onDialog([&](QDialog& d) {
        seen = true;
        // frameGeometry() counts the caption and border, which have to be reachable as well.
        EXPECT_TRUE(screen.contains(d.frameGeometry())) << d.frameGeometry().x() << "," << d.frameGeometry().y();
        QTest::keyClick(&d, Qt::Key_Return);
    });
    command(CmdQuickHelp);
    EXPECT_TRUE(seen);
}

TEST_F(DialogsTest, OpenDialogShowsEachFilterPatternOnce) {
    // Without a scripted answer the real file chooser comes up, as with user.dialog in SetUp.
    user.openFile = nullptr;
    QStringList filters;
    onDialog([&](QDialog& d) {
        auto* chooser = qobject_cast<QFileDialog*>(&d);
        // Copied out here and compared after the command, when the chooser is closed. If another
        // kind of dialog came up, the list stays empty and the comparison fails.
        if (chooser) filters = chooser->nameFilters();
        d.reject();
    });
    command(CmdOpen);
    EXPECT_EQ(filters, (QStringList{"Daily Task files (*.pom *.pm1 *.pm2 *.pm2.conflict-*)", "All Files (*.*)"}));
}

// The tables themselves hold together: each template is found by its name,
// ids are unique in a dialog, the keyboard and Escape go to controls that
// are there, and every control lies inside its dialog (a combo's open list
// may hang below it).
TEST(DialogTables, EachTableHoldsTogether) {
    for (const dlg::Dialog* d : dlg::AllDialogs) {
        SCOPED_TRACE(d->templateName);
        // Compares addresses, so two tables with the same name fail too: the lookup can return
        // only one of them.
        EXPECT_EQ(dlg::dialogNamed(d->templateName), d);
        std::set<int> ids;
        for (const dlg::Control& c : d->controls) {
            SCOPED_TRACE(std::string(c.text) + " id " + std::to_string(c.id));
            // NoId may stand in a table many times; only real ids have to be unique.
            if (c.id != dlg::NoId) {
                EXPECT_TRUE(ids.insert(c.id).second) << "id twice";
            }
            EXPECT_GE(c.x, 0);
            EXPECT_GE(c.y, 0);
            EXPECT_LE(c.x + c.w, d->w);
            if (c.kind != dlg::Kind::Combo) {
                EXPECT_LE(c.y + c.h, d->h);
            }
            // Holds both ways: a picture control names a picture, and no other kind does.
            EXPECT_EQ(c.kind == dlg::Kind::Picture, c.picture != 0);
        }
        if (d->focusId != dlg::NoId) {
            EXPECT_TRUE(dlg::controlWithId(*d, d->focusId)) << "focus";
        }
        if (d->escapeId != dlg::NoId) {
            EXPECT_TRUE(dlg::controlWithId(*d, d->escapeId)) << "Escape";
        }
    }
}

// Every id the logic fills or reads stands in exactly one table, as the
// control the logic expects there.
TEST(DialogTables, EachIdTheLogicUsesIsOneControlOfItsDialog) {
    // One id with the table it belongs in and the kind of control it must be there.
    struct Row {
        int id;
        const dlg::Dialog* dialog;
        dlg::Kind kind;
    };
    const Row rows[] = {
        {.id = dlg::NoteText, .dialog = &dlg::Note, .kind = dlg::Kind::Edit},
        {.id = dlg::NoteSave, .dialog = &dlg::Note, .kind = dlg::Kind::DefaultButton},
        {.id = dlg::NoteCancel, .dialog = &dlg::Note, .kind = dlg::Kind::Button},
        {.id = dlg::HelpWebsite, .dialog = &dlg::Help, .kind = dlg::Kind::Button},
        {.id = dlg::SettingsAlarm, .dialog = &dlg::Settings, .kind = dlg::Kind::CheckBox},
        {.id = dlg::SettingsTicking, .dialog = &dlg::Settings, .kind = dlg::Kind::CheckBox},
        {.id = dlg::SettingsPomodoro, .dialog = &dlg::Settings, .kind = dlg::Kind::Edit},
        {.id = dlg::SettingsBreak, .dialog = &dlg::Settings, .kind = dlg::Kind::Edit},
        {.id = dlg::SettingsSkin, .dialog = &dlg::Settings, .kind = dlg::Kind::Combo},
        {.id = dlg::SettingsFont, .dialog = &dlg::Settings, .kind = dlg::Kind::Combo},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.id));
        // Looks the id up in all the tables, not just its own, so an id used again in another
        // dialog is found as well.
        for (const dlg::Dialog* d : dlg::AllDialogs) {
            const dlg::Control* c = dlg::controlWithId(*d, r.id);
            if (d != r.dialog) {
                EXPECT_FALSE(c) << "also in " << d->templateName;
                continue;
            }
            ASSERT_TRUE(c) << "missing from " << d->templateName;
            EXPECT_EQ(c->kind, r.kind);
        }
    }
}
