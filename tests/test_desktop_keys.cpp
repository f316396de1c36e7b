// SPDX-License-Identifier: GPL-3.0-or-later
// Keys typed on the real main window and real message boxes answered with
// real keys: the desktop's QKeyEvents go through the window's own key
// translation, as a person's typing does, and nothing stands in for the boxes.
#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPushButton>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <memory>

#include "app/core/dispatch.h"
#include "app/state/ids.h"
#include "app/view/pages.h"
#include "platform/qt/qt_state.h"
#include "platform/qt/widgets_qt.h"
#include "platform/services.h"
#include "platform/window.h"
#include "tests/harness.h"
#include "tests/storage_fixtures.h"

namespace {

// One key as the desktop delivers it: the key, the modifiers and the text
// that comes with it (xcb gives "\x7f" with Delete, "\b" with Backspace).
struct Stroke {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* text;
};

void strike(QWidget* w, const Stroke& s) {
    QTest::sendKeyEvent(QTest::Click, w, s.key, QString::fromUtf8(s.text), s.mods);
}

// Presses keys on the next modal box, one step at a time, the way a person
// would: each key goes to the box's focused button. Records whether the box
// was still up after each key; a box left open after the last key is closed
// so that a failing test cannot hang.
struct BoxSession {
    std::vector<std::function<void(QWidget*)>> steps;
    std::vector<bool> openAfter;
    QString text;
    bool seen = false;
    QPointer<QWidget> box;
    std::size_t next = 0;
    int waits = 0;
    bool done = false;  // nothing more to press or record
};

// A key that clicks a button through its mnemonic holds the button down
// for a short animation before the click; until then the key's effect is
// not known yet.
bool buttonHeldDown(QWidget* box) {
    for (auto* b : box->findChildren<QAbstractButton*>())
        if (b->isDown()) return true;
    return false;
}

QWidget* keyTarget(QWidget* box) {
    QWidget* f = QApplication::focusWidget();
    if (f && (f == box || box->isAncestorOf(f))) return f;
    return box->focusWidget() ? box->focusWidget() : box;
}

std::function<void(QWidget*)> pressKey(Qt::Key k, const char* text = "") {
    return [k, text](QWidget* box) { strike(keyTarget(box), {k, Qt::NoModifier, text}); };
}

void stepBox(const std::shared_ptr<BoxSession>& s) {
    if (!s->seen) {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || !box->isVisible()) {
            if (++s->waits < 250)
                QTimer::singleShot(20, [s] { stepBox(s); });
            else
                s->done = true;
            return;
        }
        s->seen = true;
        s->box = box;
        if (auto* mb = qobject_cast<QMessageBox*>(box)) s->text = mb->text();
    } else {
        if (s->box && s->box->isVisible() && buttonHeldDown(s->box) && ++s->waits < 500) {
            QTimer::singleShot(10, [s] { stepBox(s); });
            return;
        }
        s->openAfter.push_back(s->box && s->box->isVisible());
    }
    if (!s->box || !s->box->isVisible()) {
        s->done = true;
        return;
    }
    if (s->next < s->steps.size()) {
        s->steps[s->next++](s->box);
        s->waits = 0;
        // What the key did is looked at once the events it caused are handled.
        QTimer::singleShot(0, [s] { stepBox(s); });
        return;
    }
    s->done = true;
    if (auto* d = qobject_cast<QDialog*>(s->box.data())) d->done(0);
}

// Lets the session see what the last key did.
void finish(const std::shared_ptr<BoxSession>& s) { EXPECT_TRUE(QTest::qWaitFor([&] { return s->done; }, 5000)); }

std::shared_ptr<BoxSession> answerNextBox(std::vector<std::function<void(QWidget*)>> steps) {
    auto s = std::make_shared<BoxSession>();
    s->steps = std::move(steps);
    QTimer::singleShot(0, [s] { stepBox(s); });
    return s;
}

class DesktopKeysTest : public KlemmoraTest {
protected:
    void SetUp() override {
        KlemmoraTest::SetUp();
        makeWorkFolders();
        // A quit left over from an earlier program in this process would
        // end every modal loop at once; a run of the main loop clears it.
        QTimer::singleShot(0, [] { QApplication::exit(0); });
        QApplication::exec();
        startProgram();
        plat::showMainWindow();
        plat::processEvents();
    }
    QWidget* window() { return plat::qt::backend().main.data(); }
    void press(const Stroke& s) { strike(window(), s); }
    void typeKeys(const char* text) { QTest::keyClicks(window(), text); }
    int caretColumn() { return a().view.edited->caretColumn[a().view.currentLine]; }
    // From here on every box is a real Qt message box.
    void realBoxes() { user.messageBox = nullptr; }
};

// ---- key translation ---------------------------------------------------

struct KeyCase {
    const char* name;
    int startColumn;  // caret column in "abcdef" before the keys
    std::vector<Stroke> keys;
    std::string line;  // the line's bytes afterwards
    bool modified;
    int column;
    int lineIndex = 0;  // the current line afterwards
};

const Qt::KeyboardModifiers None = Qt::NoModifier;
const Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
const Qt::KeyboardModifiers Alt = Qt::AltModifier;
const Qt::KeyboardModifiers Pad = Qt::KeypadModifier;
const Qt::Key EuroKey = Qt::Key(0x20ac);  // keys of non-Latin-1 characters are their code points

const KeyCase KeyCases[] = {
    {"DeleteAtStart", 0, {{Qt::Key_Delete, None, "\x7f"}}, "bcdef", true, 0},
    {"DeleteInside", 3, {{Qt::Key_Delete, None, "\x7f"}}, "abcef", true, 3},
    {"DeleteAtEnd", 6, {{Qt::Key_Delete, None, "\x7f"}, {Qt::Key_Delete, None, "\x7f"}}, "abcdef", false, 6},
    {"KeypadDelete", 2, {{Qt::Key_Delete, Pad, "\x7f"}}, "abdef", true, 2},
    {"BackspaceInside", 3, {{Qt::Key_Backspace, None, "\b"}}, "abdef", true, 2},
    {"BackspaceAtEnd", 6, {{Qt::Key_Backspace, None, "\b"}}, "abcde", true, 5},
    {"BackspaceAtStart", 0, {{Qt::Key_Backspace, None, "\b"}}, "abcdef", false, 0},
    {"AltLetters", 6, {{Qt::Key_X, Alt, "x"}, {Qt::Key_B, Alt, "b"}}, "abcdef", false, 6},
    {"AltShiftLetter", 6, {{Qt::Key_A, Alt | Qt::ShiftModifier, "A"}}, "abcdef", false, 6},
    {"AltArrowIsSystemKey", 6, {{Qt::Key_Left, Alt, ""}, {Qt::Key_Home, Alt, ""}}, "abcdef", false, 6},
    {"AltGrAsCtrlAlt", 6, {{Qt::Key_Q, Ctrl | Alt, "@"}, {Qt::Key_E, Ctrl | Alt, "\xe2\x82\xac"}},
     "abcdef@\x80", true, 8},
    {"AltGrAsGroupSwitch", 3, {{EuroKey, Qt::GroupSwitchModifier, "\xe2\x82\xac"}}, "abc\x80" "def", true, 4},
    {"CtrlLettersTypeNothing", 6, {{Qt::Key_A, Ctrl, "\x01"}, {Qt::Key_B, Ctrl, "\x02"}, {Qt::Key_Z, Ctrl, "\x1a"},
                                   {Qt::Key_Q, Ctrl | Qt::ShiftModifier, "\x11"}}, "abcdef", false, 6},
    {"CtrlBracketTypesNothing", 6, {{Qt::Key_BracketLeft, Ctrl, "\x1b"}}, "abcdef", false, 6},
    {"CtrlEnterTypesNothing", 6, {{Qt::Key_Return, Ctrl, "\n"}}, "abcdef", false, 6},
    {"FunctionKeys", 3, {{Qt::Key_F3, None, ""}, {Qt::Key_F9, None, ""}, {Qt::Key_F12, None, ""}}, "abcdef", false, 3},
    {"Tab", 6, {{Qt::Key_Tab, None, "\t"}}, "abcdef    ", true, 10},
    {"TabInside", 3, {{Qt::Key_Tab, None, "\t"}}, "abc    def", true, 7},
    {"ShiftTab", 6, {{Qt::Key_Backtab, Qt::ShiftModifier, "\t"}}, "abcdef    ", true, 10},
    {"Enter", 3, {{Qt::Key_Return, None, "\r"}}, "abcdef", false, 0, 1},
    {"KeypadEnter", 3, {{Qt::Key_Enter, Pad, "\r"}}, "abcdef", false, 0, 1},
    {"KeypadDigits", 6, {{Qt::Key_5, Pad, "5"}, {Qt::Key_0, Pad, "0"}, {Qt::Key_Period, Pad, "."}}, "abcdef50.",
     true, 9},
    {"KeypadArrowsWithoutNumLock", 6, {{Qt::Key_Home, Pad, ""}, {Qt::Key_Right, Pad, ""}}, "abcdef", false, 1},
    {"PlainLettersAndLatin1", 6, {{Qt::Key_X, None, "x"}, {Qt::Key_A, Qt::ShiftModifier, "A"},
                                  {Qt::Key_Eacute, None, "\xc3\xa9"}, {Qt::Key_Space, None, " "}},
     "abcdefxA\xe9 ", true, 10},
    {"EscapeTypesNothing", 3, {{Qt::Key_Escape, None, "\x1b"}}, "abcdef", false, 3},
    {"KeysWithoutText", 3, {{Qt::Key_Insert, None, ""}, {Qt::Key_Pause, None, ""}, {Qt::Key_CapsLock, None, ""}},
     "abcdef", false, 3},
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyTranslationTest : public DesktopKeysTest, public ::testing::WithParamInterface<KeyCase> {};

// Each case starts from "abcdef" typed and saved with real keys, so the
// sheet counts as unmodified, with the caret moved to the case's column.
TEST_P(KeyTranslationTest, LineBytesAndModifiedFlag) {
    const KeyCase& c = GetParam();
    typeKeys("abcdef");
    QTest::keyClick(window(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(line(0), "abcdef");
    ASSERT_FALSE(a().sheetModified) << "Ctrl+S saved the sheet";
    QTest::keyClick(window(), Qt::Key_Home);
    for (int i = 0; i < c.startColumn; ++i) QTest::keyClick(window(), Qt::Key_Right);
    ASSERT_EQ(caretColumn(), c.startColumn);

    for (const Stroke& s : c.keys) press(s);

    EXPECT_EQ(a().view.currentLine, c.lineIndex);
    EXPECT_EQ(line(0), c.line);
    EXPECT_EQ(a().sheetModified, c.modified);
    EXPECT_EQ(caretColumn(), c.column);
    EXPECT_FALSE(a().ctrlHeld) << "every Ctrl went up again";
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTranslationTest, ::testing::ValuesIn(KeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

// No key of the keyboard types a control byte or DEL into a line: every key
// Qt knows, plain, with Shift and from the keypad, with DEL or a control
// character as its text where the desktop might send one.
TEST_F(DesktopKeysTest, NoKeyTypesAControlByte) {
    const Qt::KeyboardModifiers mods[] = {None, Qt::ShiftModifier, Pad};
    const char* texts[] = {"\x7f", "\x01", "\x1f", "\x1b"};
    std::vector<int> keys;
    for (int key = Qt::Key_Space; key <= Qt::Key_ydiaeresis; ++key) keys.push_back(key);
    for (int key = Qt::Key_Tab; key <= Qt::Key_Direction_R; ++key) keys.push_back(key);
    for (int key : keys)
        for (auto m : mods)
            for (const char* t : texts) press({Qt::Key(key), m, t});
    for (int row = 0; row < LineCount; ++row)
        for (char ch : todoLine(row))
            EXPECT_TRUE(static_cast<unsigned char>(ch) >= 32 && static_cast<unsigned char>(ch) != 127)
                << "row " << row << " holds byte " << int(static_cast<unsigned char>(ch));
}

// Bytes that a loaded line already holds are the line's own: Delete and
// Backspace shift them as they are.
TEST_F(DesktopKeysTest, ControlBytesOfALoadedLineStay) {
    typeKeys("abcd");
    char* t = a().todo.lines.lineText[0];
    t[1] = '\x7f';
    t[2] = '\x01';
    QTest::keyClick(window(), Qt::Key_Home);
    press({Qt::Key_Delete, None, "\x7f"});
    EXPECT_EQ(todoLine(0), std::string("\x7f\x01" "d"));
    press({Qt::Key_End, None, ""});
    press({Qt::Key_Backspace, None, "\b"});
    EXPECT_EQ(todoLine(0), std::string("\x7f\x01"));
}

TEST_F(DesktopKeysTest, FunctionKeysReachTheirCommands) {
    typeKeys("task");
    press({Qt::Key_F1, None, ""});
    press({Qt::Key_F2, None, ""});
    EXPECT_EQ(dialogsShown, std::vector<std::string>{"HELPDLG"});
    EXPECT_EQ(fileDialogs.size(), 1u);
    press({Qt::Key_F5, None, ""});
    EXPECT_TRUE(a().timer.running);
    press({Qt::Key_F6, None, ""});
    EXPECT_FALSE(a().timer.running);
    EXPECT_EQ(todoLine(0), "task");
}

TEST_F(DesktopKeysTest, CtrlShortcutsAndPasteThroughTheWindow) {
    typeKeys("one");
    QTest::keyClick(window(), Qt::Key_C, Ctrl);
    QTest::keyClick(window(), Qt::Key_Down);
    QTest::keyClick(window(), Qt::Key_V, Ctrl);
    EXPECT_EQ(todoLine(1), "one") << "the pasted text is typed although Ctrl is down";
    QTest::keyClick(window(), Qt::Key_Up);
    QTest::keyClick(window(), Qt::Key_X, Ctrl);
    EXPECT_EQ(todoLine(0), "");
    std::string clip;
    ASSERT_TRUE(plat::clipboardGetText(clip));
    EXPECT_EQ(clip, "one");
    QTest::keyClick(window(), Qt::Key_Down);
    QTest::keyClick(window(), Qt::Key_T, Ctrl);
    EXPECT_EQ(a().todo.scores.count[1], 1);
    EXPECT_EQ(a().todo.scores.cell[1][0], 'x');
    EXPECT_TRUE(boxes.empty());
}

// ---- Ctrl let go where the window cannot see it -----------------------

// The key-up of Ctrl goes to another window; the next key the main window
// gets says Ctrl is up, so the typing is not taken for shortcuts.
TEST_F(DesktopKeysTest, CtrlReleasedElsewhereDoesNotSwallowTyping) {
    typeKeys("ab");
    QTest::keyPress(window(), Qt::Key_Control);
    ASSERT_TRUE(a().ctrlHeld);
    QWidget other;
    QTest::keyRelease(&other, Qt::Key_Control, Ctrl);
    typeKeys("cd");
    EXPECT_EQ(todoLine(0), "abcd");
    EXPECT_FALSE(a().ctrlHeld);
}

TEST_F(DesktopKeysTest, LosingTheKeyboardLetsCtrlGo) {
    QTest::keyPress(window(), Qt::Key_Control);
    ASSERT_TRUE(a().ctrlHeld);
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(window(), &out);
    EXPECT_FALSE(a().ctrlHeld);
    EXPECT_FALSE(a().hasFocus);
}

// Ctrl+T on the inventory page opens the real "Scores can be added" box; the
// person lets Ctrl and T go while the box is up and answers it with Enter.
TEST_F(DesktopKeysTest, TypingWorksAfterAShortcutOpenedABox) {
    realBoxes();
    QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(594, 14));
    ASSERT_EQ(a().view.currentPage, PageInventory);
    auto s = answerNextBox({[](QWidget* box) { QTest::keyRelease(keyTarget(box), Qt::Key_T, Ctrl); },
                            pressKey(Qt::Key_Return, "\r")});
    QTest::keyPress(window(), Qt::Key_T, Ctrl);
    finish(s);
    EXPECT_TRUE(s->seen);
    EXPECT_TRUE(s->text.startsWith("Scores can be added when you are in To-do Sheet."));
    EXPECT_EQ(s->openAfter, (std::vector<bool>{true, false}));
    typeKeys("milk");
    EXPECT_EQ(line(0), "milk");
    EXPECT_TRUE(a().sheetModified);
}

// ---- the real message boxes answered with keys -------------------------

struct BoxCase {
    const char* name;
    int flags;
    std::vector<std::pair<Qt::Key, const char*>> keys;
    int answer;
    std::vector<bool> openAfter;
};

const BoxCase BoxCases[] = {
    {"YesNoEscapeThenEnter", plat::MbYesNo, {{Qt::Key_Escape, "\x1b"}, {Qt::Key_Return, "\r"}}, plat::IdYes,
     {true, false}},
    {"YesNoEscapeTwiceThenN", plat::MbYesNo, {{Qt::Key_Escape, "\x1b"}, {Qt::Key_Escape, "\x1b"}, {Qt::Key_N, "n"}},
     plat::IdNo, {true, true, false}},
    {"YesNoY", plat::MbYesNo, {{Qt::Key_Y, "y"}}, plat::IdYes, {false}},
    {"YesNoCancelEscapeIsCancel", plat::MbYesNoCancel, {{Qt::Key_Escape, "\x1b"}}, plat::IdCancel, {false}},
    {"YesNoCancelEnterIsYes", plat::MbYesNoCancel, {{Qt::Key_Return, "\r"}}, plat::IdYes, {false}},
    {"OkEscapeIsOk", plat::MbOk, {{Qt::Key_Escape, "\x1b"}}, plat::IdOk, {false}},
    {"OkEnter", plat::MbOk, {{Qt::Key_Return, "\r"}}, plat::IdOk, {false}},
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class RealBoxTest : public DesktopKeysTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(RealBoxTest, AnsweredWithKeys) {
    const BoxCase& c = GetParam();
    realBoxes();
    std::vector<std::function<void(QWidget*)>> steps;
    for (const auto& [k, t] : c.keys) steps.push_back(pressKey(k, t));
    auto s = answerNextBox(steps);
    int answer = plat::messageBox({"Question?", "Klemmora", c.flags | plat::MbIconInformation});
    finish(s);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(s->openAfter, c.openAfter);
}

INSTANTIATE_TEST_SUITE_P(Boxes, RealBoxTest, ::testing::ValuesIn(BoxCases),
                         [](const ::testing::TestParamInfo<BoxCase>& i) { return std::string(i.param.name); });

// The close box of a Yes/No box does not answer it either.
TEST_F(DesktopKeysTest, YesNoBoxCannotBeClosed) {
    realBoxes();
    auto s = answerNextBox({[](QWidget* box) { box->close(); }, pressKey(Qt::Key_N, "n")});
    EXPECT_EQ(plat::messageBox({"Question?", "Klemmora", plat::MbYesNo}), plat::IdNo);
    finish(s);
    EXPECT_EQ(s->openAfter, (std::vector<bool>{true, false}));
}

// At exit the save question stays through Escape; Enter saves and quits.
TEST_F(DesktopKeysTest, ExitQuestionSurvivesEscape) {
    typeKeys("keep me");
    realBoxes();
    auto s = answerNextBox({pressKey(Qt::Key_Escape, "\x1b"), pressKey(Qt::Key_Return, "\r")});
    window()->close();
    finish(s);
    EXPECT_TRUE(s->text.startsWith("To-do Sheet was modified."));
    EXPECT_EQ(s->openAfter, (std::vector<bool>{true, false}));
    EXPECT_TRUE(a().destroyed);
    EXPECT_TRUE(plat::quitPosted());
    user.messageBox = [this](const plat::MessageBoxSpec& b) {
        boxes.push_back(b);
        return int(plat::IdOk);
    };
    restartProgram();
    EXPECT_EQ(todoLine(0), "keep me");
}

// The Pomodoro's question has a Cancel button: Escape leaves the day's
// counts as they were.
TEST_F(DesktopKeysTest, PomodoroQuestionEscapeIsCancel) {
    a().settings.pomtimerminutes = 1;
    a().settings.breaktimerminutes = 0;
    typeKeys("write");
    press({Qt::Key_F5, None, ""});
    ASSERT_TRUE(a().timer.inPomodoro);
    realBoxes();
    auto s = answerNextBox({pressKey(Qt::Key_Escape, "\x1b")});
    for (int i = 0; i < 200 && a().timer.inPomodoro; ++i) dispatch(a(), {plat::EventKind::Timer, 400});
    finish(s);
    EXPECT_EQ(s->openAfter, (std::vector<bool>{false}));
    EXPECT_EQ(a().todo.scores.count[0], 0);
    EXPECT_EQ(a().tally.abandonedCount, 0);
    EXPECT_EQ(a().tally.pomodoroCount, 0);
}

// ---- the program's dialogs answered with keys -----------------------------

// Tab until the push button with this text has the keyboard.
std::function<void(QWidget*)> tabTo(const char* text) {
    return [text](QWidget* box) {
        for (int i = 0; i < 20; ++i) {
            auto* b = qobject_cast<QPushButton*>(keyTarget(box));
            if (b && QString(b->text()).remove('&') == QString::fromLatin1(text)) return;
            strike(keyTarget(box), {Qt::Key_Tab, Qt::NoModifier, "\t"});
        }
        ADD_FAILURE() << "no button " << text;
    };
}

std::size_t filesIn(const std::string& folder) {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) n += e.is_regular_file() ? 1 : 0;
    return n;
}

class RealDialogTest : public DesktopKeysTest {
protected:
    void SetUp() override {
        DesktopKeysTest::SetUp();
        user.dialog = nullptr;
    }
    // Runs a command whose dialog the steps answer; what had the keyboard
    // when the dialog opened, by its text.
    QString run(int cmd, std::vector<std::function<void(QWidget*)>> steps) {
        auto focused = std::make_shared<QString>();
        steps.insert(steps.begin(), [focused](QWidget* box) {
            QWidget* f = keyTarget(box);
            if (auto* b = qobject_cast<QPushButton*>(f)) *focused = b->text();
            else if (f) *focused = QString::fromLatin1(f->metaObject()->className());
        });
        auto s = answerNextBox(std::move(steps));
        command(cmd);
        finish(s);
        EXPECT_TRUE(s->seen);
        EXPECT_FALSE(s->openAfter.empty() || s->openAfter.back()) << "the last key closed the dialog";
        return *focused;
    }
};

// Space ticks the alarm box that has the keyboard first; Enter there is OK,
// Enter on Cancel is Cancel.
TEST_F(RealDialogTest, SettingsEnterPressesTheFocusedButton) {
    ASSERT_FALSE(a().settings.playalarm);
    run(CmdSettings, {pressKey(Qt::Key_Space, " "), tabTo("Cancel"), pressKey(Qt::Key_Return, "\r")});
    EXPECT_FALSE(a().settings.playalarm) << "Cancel kept the settings";
    run(CmdSettings, {pressKey(Qt::Key_Space, " "), pressKey(Qt::Key_Return, "\r")});
    EXPECT_TRUE(a().settings.playalarm) << "Enter on the check box is the default OK";
    run(CmdSettings, {pressKey(Qt::Key_Space, " "), tabTo("OK"), pressKey(Qt::Key_Enter, "\r")});
    EXPECT_FALSE(a().settings.playalarm) << "the keypad's Enter on OK";
}

TEST_F(RealDialogTest, CheckUpNoteEnterPressesTheFocusedButton) {
    const std::size_t before = filesIn(work);
    EXPECT_EQ(run(CmdCheckUp, {pressKey(Qt::Key_N, "n"), tabTo("Cancel"), pressKey(Qt::Key_Return, "\r")}),
              "QPlainTextEdit")
        << "the note field has the keyboard";
    EXPECT_EQ(filesIn(work), before) << "Cancel wrote no check-up";
    EXPECT_TRUE(boxes.empty());
    // Enter in the note field is Save.
    run(CmdCheckUp, {pressKey(Qt::Key_N, "n"), pressKey(Qt::Key_Return, "\r")});
    EXPECT_EQ(filesIn(work), before + 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Log file saved");
}

TEST_F(RealDialogTest, HelpStartsOnOkAndEnterPressesTheFocusedButton) {
    EXPECT_EQ(run(CmdQuickHelp, {pressKey(Qt::Key_Return, "\r")}), "OK");
    EXPECT_TRUE(urlsOpened.empty());
    run(CmdQuickHelp, {tabTo("Go to Website"), pressKey(Qt::Key_Return, "\r")});
    ASSERT_EQ(urlsOpened.size(), 1u);
    EXPECT_NE(urlsOpened[0].find("/SendComment.html"), std::string::npos) << urlsOpened[0];
}

TEST_F(RealDialogTest, AboutClosesWithEnter) {
    EXPECT_EQ(run(CmdAbout, {pressKey(Qt::Key_Tab, "\t"), pressKey(Qt::Key_Return, "\r")}), "&OK");
}

// The message boxes: Enter presses the button Tab went to.
TEST_F(DesktopKeysTest, MessageBoxEnterPressesTheFocusedButton) {
    realBoxes();
    struct Row {
        int flags;
        const char* to;
        int answer;
    };
    for (const Row& r : {Row{plat::MbYesNo, "No", plat::IdNo}, Row{plat::MbYesNoCancel, "Cancel", plat::IdCancel},
                         Row{plat::MbYesNoCancel, "No", plat::IdNo}}) {
        auto s = answerNextBox({tabTo(r.to), pressKey(Qt::Key_Return, "\r")});
        EXPECT_EQ(plat::messageBox({"Question?", "Klemmora", r.flags}), r.answer) << r.to;
        finish(s);
    }
}

// An edit made with Delete alone is offered for saving at exit, and kept.
TEST_F(DesktopKeysTest, DeleteThenExitAsksToSave) {
    typeKeys("milk");
    QTest::keyClick(window(), Qt::Key_S, Ctrl);
    ASSERT_FALSE(a().sheetModified);
    QTest::keyClick(window(), Qt::Key_Home);
    press({Qt::Key_Delete, None, "\x7f"});
    ASSERT_EQ(line(0), "ilk");
    realBoxes();
    auto s = answerNextBox({pressKey(Qt::Key_Return, "\r")});
    window()->close();
    finish(s);
    EXPECT_TRUE(s->seen) << "Exit asked";
    EXPECT_TRUE(s->text.startsWith("To-do Sheet was modified."));
    EXPECT_TRUE(a().destroyed);
    user.messageBox = [this](const plat::MessageBoxSpec& b) {
        boxes.push_back(b);
        return int(plat::IdOk);
    };
    restartProgram();
    EXPECT_EQ(todoLine(0), "ilk");
}

// ---- input methods ---------------------------------------------------------

// An input method's events on the real window: what it composes is shown at
// the caret and typed only once committed, as the characters themselves.
TEST_F(DesktopKeysTest, InputMethodCommitsAreTypedAndPreeditIsNot) {
    typeKeys("ab");
    auto* w = static_cast<MainWidget*>(window());
    ASSERT_TRUE(w->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(w->inputMethodQuery(Qt::ImEnabled).toBool());
    const QRect caret = w->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_EQ(caret.topLeft(), QPoint(a().view.caretX, a().view.caretY)) << "the candidate window goes to the caret";

    QInputMethodEvent composing(QStringLiteral("\u00b4"), {});
    QApplication::sendEvent(w, &composing);
    EXPECT_EQ(line(0), "ab") << "the pre-edit is not typed";
    ASSERT_TRUE(w->preedit && w->preedit->isVisible());
    EXPECT_EQ(w->preedit->text(), QStringLiteral("\u00b4"));
    EXPECT_EQ(w->preedit->pos(), caret.topLeft());

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u00e9\u20ac\u0416\U0001F345 z"));
    QApplication::sendEvent(w, &commit);
    EXPECT_FALSE(w->preedit->isVisible());
    // A character without a byte is one '?', also outside the first plane.
    EXPECT_EQ(line(0), "ab\xe9\x80??" " z");
    EXPECT_TRUE(a().sheetModified);
    EXPECT_EQ(w->inputMethodQuery(Qt::ImCursorRectangle).toRect().topLeft(),
              QPoint(a().view.caretX, a().view.caretY));

    // A pre-edit left when the sheet is saved stays out of the file.
    QInputMethodEvent again(QStringLiteral("\u3042"), {});
    QApplication::sendEvent(w, &again);
    QTest::keyClick(window(), Qt::Key_S, Ctrl);
    ASSERT_FALSE(a().sheetModified);
    restartProgram();
    EXPECT_EQ(todoLine(0), "ab\xe9\x80??" " z");
}

// A commit while Ctrl is down types: it is text, not a shortcut.
TEST_F(DesktopKeysTest, InputMethodCommitWithCtrlDownTypes) {
    QTest::keyPress(window(), Qt::Key_Control);
    ASSERT_TRUE(a().ctrlHeld);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("s"));
    QApplication::sendEvent(window(), &commit);
    EXPECT_EQ(line(0), "s");
    EXPECT_TRUE(a().sheetModified) << "no Ctrl+S";
    QTest::keyRelease(window(), Qt::Key_Control);
}

// ---- the context menu -------------------------------------------------------

// The real menu: a right click on an item chooses nothing, a left click
// does; a right click outside closes the menu.
TEST_F(DesktopKeysTest, ContextMenuItemsByTheLeftButtonOnly) {
    user.menu = nullptr;
    typeKeys("cut me");
    struct Step {
        Qt::MouseButton button;
        bool onItem;
    };
    auto openAndClick = [&](std::vector<Step> steps) {
        auto stillOpen = std::make_shared<std::vector<bool>>();
        std::function<void(std::size_t, int)> next = [&, stillOpen](std::size_t i, int waits) {
            auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!m) {
                if (waits < 100) QTimer::singleShot(20, [&, i, waits] { next(i, waits + 1); });
                return;
            }
            if (i > 0) stillOpen->push_back(true);
            if (i == steps.size()) {
                m->close();
                return;
            }
            QPoint at(-30, -30);
            if (steps[i].onItem)
                for (QAction* act : m->actions())
                    if (act->text().startsWith("Cut Line")) at = m->actionGeometry(act).center();
            // The menu answers a click before the click returns.
            QTest::mouseClick(m, steps[i].button, {}, at);
            if (!qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                stillOpen->push_back(false);
                return;
            }
            next(i + 1, 0);
        };
        QTimer::singleShot(0, [&] { next(0, 0); });
        // The menu runs inside the right button's release, until it closes.
        QTest::mouseClick(window(), Qt::RightButton, {}, QPoint(100, 70));
        return *stillOpen;
    };
    // A right click on "Cut Line" leaves the menu up and the line as it was.
    EXPECT_EQ(openAndClick({{Qt::RightButton, true}}), (std::vector<bool>{true}));
    EXPECT_EQ(todoLine(0), "cut me");
    // A right click outside closes it, choosing nothing.
    EXPECT_EQ(openAndClick({{Qt::RightButton, false}}), (std::vector<bool>{false}));
    EXPECT_EQ(todoLine(0), "cut me");
    // The left button chooses.
    EXPECT_EQ(openAndClick({{Qt::LeftButton, true}}), (std::vector<bool>{false}));
    EXPECT_EQ(todoLine(0), "");
}

// Another machine's version of the sheet that comes while a real box is open
// waits until it is closed: the answer is about the page the box asked on,
// so taking back a done mark never takes a mark off the other version.
TEST_F(DesktopKeysTest, AChangeElsewhereWaitsWhileABoxIsOpen) {
    std::filesystem::create_directories(path("dailytask/2026/12"));
    typeKeys("Mine");
    command(CmdTaskDone);
    command(CmdSave);
    ASSERT_FALSE(a().sheetModified);
    realBoxes();
    const std::string day = path("dailytask/2026/12/DailyTask_2026-12-13.pm2");
    std::string duringBox;
    auto s = answerNextBox({[&](QWidget*) {
                                TaskFixture f;
                                f.text = {"Theirs"};
                                f.marks = {"XX"};
                                writeBytes(day + ".sync-tmp", f.bytes());
                                std::filesystem::rename(day + ".sync-tmp", day);
                                // What is looked for here is a reload that does not come:
                                // the watcher's settle time several times over.
                                QTest::qWait(800);
                                duringBox = todoLine(0);
                            },
                            pressKey(Qt::Key_Y, "y")});
    // A Pomodoro mark on a done line asks whether to take the done mark back.
    command(CmdPomodoroMark);
    finish(s);
    ASSERT_TRUE(s->seen);
    EXPECT_TRUE(s->text.startsWith("This task is marked as done.")) << s->text.toStdString();
    EXPECT_EQ(duringBox, "Mine");
    EXPECT_EQ(todoLine(0), "Mine");
    EXPECT_EQ(a().todo.scores.count[0], 0);
    // Closed, the box lets the change be seen; the page has an edit now, so it waits for the save.
    const auto& log = a().log.lines;
    const std::string waits = "Changed by another program, kept for the next save: " + day;
    for (int i = 0; i < 200 && std::find(log.begin(), log.end(), waits) == log.end(); ++i) QTest::qWait(10);
    EXPECT_NE(std::find(log.begin(), log.end(), waits), log.end());
    EXPECT_EQ(todoLine(0), "Mine");
}

// The real popup menu on the window: page 1's menu has two separators in a
// row (after the clipboard items and before "Project support.."), and both
// are drawn, each with room of its own.
TEST_F(DesktopKeysTest, TheRealMenuDrawsEverySeparatorItWasGiven) {
    showPage(a(), PageInventory);
    user.menu = nullptr;
    int separators = 0, drawn = 0;
    bool seen = false;
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!m || !m->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        seen = true;
        QRect last;
        for (QAction* act : m->actions()) {
            if (!act->isSeparator()) continue;
            ++separators;
            QRect r = m->actionGeometry(act);
            if (r.height() > 0 && !r.intersects(last)) ++drawn;
            last = r;
        }
        m->close();
    });
    poll->start();
    rclick(100, 100);
    EXPECT_TRUE(seen) << "no menu came up";
    EXPECT_EQ(separators, 4);
    EXPECT_EQ(drawn, 4);
}

}  // namespace
