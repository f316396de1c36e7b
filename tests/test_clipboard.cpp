// SPDX-License-Identifier: GPL-3.0-or-later
#include <QClipboard>
#include <QGuiApplication>
#include <cstring>

#include "app/core/dispatch.h"
#include "app/marks/scores.h"
#include "app/view/pages.h"
#include "platform/services.h"
#include "platform/types.h"
#include "tests/harness.h"

class ClipboardTest : public KlemmoraTest {
protected:
    void SetUp() override {
        KlemmoraTest::SetUp();
        makeWorkFolders();
        startProgram();
        setClipboard(QStringLiteral("sentinel"));
    }
    static void setClipboard(const QString& s) { QGuiApplication::clipboard()->setText(s); }
    static QString clipboard() { return QGuiApplication::clipboard()->text(); }
    void goToLine(int row) {
        while (a().view.currentLine < row) key(plat::VkDown);
        while (a().view.currentLine > row) key(plat::VkUp);
        key(plat::VkHome);
    }
};

TEST_F(ClipboardTest, CopyPutsTheWholeCurrentLine) {
    type("Caf\xE9 at nine");  // Windows-1252 e acute
    ctrl('c');
    EXPECT_EQ(clipboard(), QString::fromUtf8("Café at nine"));

    goToLine(1);
    command(CmdCopy);
    EXPECT_EQ(clipboard(), QString());

    // A full line has no zero byte in its slot; all 60 characters go.
    std::memset(a().todo.lines.lineText[2], 'i', LineBytes);
    goToLine(2);
    command(CmdCopy);
    EXPECT_EQ(clipboard(), QString(60, QChar('i')));
}

TEST_F(ClipboardTest, CutCopiesThenEmptiesTheLineAndKeepsItsMarks) {
    type("Write the letter");
    ASSERT_EQ(addScore(a(), 0, 'x', 0), 0);
    a().sheetModified = false;
    command(CmdCut);
    EXPECT_EQ(clipboard(), QStringLiteral("Write the letter"));
    EXPECT_EQ(todoLine(0), "");
    EXPECT_EQ(a().todo.scores.count[0], 1);
    EXPECT_TRUE(a().sheetModified);
}

// Every form of line break is one Enter: the text after it goes in front of
// what the next line already holds.
TEST_F(ClipboardTest, PastedLineBreaksActAsOneEnter) {
    struct Case {
        const char* text;
        int row;
    };
    for (Case c : {Case{"one\r\ntwo", 3}, Case{"one\rtwo", 6}, Case{"one\ntwo", 9}}) {
        SCOPED_TRACE(c.text);
        goToLine(c.row + 1);
        type("rest");
        goToLine(c.row);
        setClipboard(QString::fromLatin1(c.text));
        ctrl('v');
        EXPECT_EQ(todoLine(c.row), "one");
        EXPECT_EQ(todoLine(c.row + 1), "tworest");
        EXPECT_EQ(todoLine(c.row + 2), "");
        EXPECT_EQ(a().view.currentLine, c.row + 1);
    }
}

TEST_F(ClipboardTest, PasteStopsWhereTheLineEnds) {
    setClipboard(QString(100, QChar('i')));
    command(CmdPaste);
    EXPECT_LE(todoLine(0).size(), 60u);
    EXPECT_EQ(todoLine(0), std::string(todoLine(0).size(), 'i'));
    EXPECT_EQ(todoLine(1), "");

    // On the last line a line break does nothing; the text goes on there.
    goToLine(24);
    setClipboard(QStringLiteral("ab\ncd\r\nef"));
    command(CmdPaste);
    EXPECT_EQ(todoLine(24), "abcdef");
}

TEST_F(ClipboardTest, OddClipboardTexts) {
    struct Case {
        QString text;
        std::string line0;
    };
    const Case cases[] = {
        {QString(), ""},
        // Control characters are dropped, Tab gives blanks, a character
        // outside Windows-1252 comes as '?', e acute as itself.
        {QString::fromUtf8("a\x01" "b日c\xC3\xA9\td"), "ab?c\xE9    d"},
        // Plain clipboard text ends at its first zero byte.
        {QString::fromUtf8("x\0y", 3), "x"},
    };
    for (const Case& c : cases) {
        std::memset(a().todo.lines.lineText[0], 0, LineBytes);
        goToLine(0);
        a().todo.lines.lineLength[0] = 0;
        a().todo.lines.caretColumn[0] = 0;
        a().view.caretX = TextLeft;
        if (c.text.isNull()) QGuiApplication::clipboard()->clear();
        else setClipboard(c.text);
        command(CmdPaste);
        EXPECT_EQ(todoLine(0), c.line0) << c.text.toStdString();
    }
}

// Much more text than the sheet can hold is typed away without harm.
TEST_F(ClipboardTest, HugeTextFillsTheSheetAndStops) {
    QString text;
    for (int i = 0; i < 2000; ++i) text += QStringLiteral("line %1 of a very long clipboard\n").arg(i);
    setClipboard(text);
    command(CmdPaste);
    EXPECT_EQ(a().view.currentLine, 24);
    EXPECT_EQ(todoLine(0), "line 0 of a very long clipboard");
    EXPECT_EQ(todoLine(13), "line 12 of a very long clipboard");
    EXPECT_LE(todoLine(24).size(), 60u);
}

TEST_F(ClipboardTest, NothingHappensOnTheStatisticsPage) {
    type("Task");
    a().sheetModified = false;
    showPage(a(), PageStats);
    for (int id : {CmdCopy, CmdCut, CmdPaste}) command(id);
    EXPECT_EQ(clipboard(), QStringLiteral("sentinel"));
    EXPECT_EQ(todoLine(0), "Task");
    EXPECT_FALSE(a().sheetModified);
}
