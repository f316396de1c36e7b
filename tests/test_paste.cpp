// SPDX-License-Identifier: GPL-3.0-or-later
// Pasting huge clipboard texts: what lands on the page must be exactly what
// typing the text one character message at a time gives, bytes, caret and
// pictures alike, while the paste itself passes over what cannot land.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <cstring>
#include <random>

#include "app/core/dispatch.h"
#include "app/editing/clipboard.h"
#include "app/marks/scores.h"
#include "app/view/pages.h"
#include "app/view/render.h"
#include "app/view/sheet_page.h"
#include "platform/qt/qt_state.h"
#include "platform/services.h"
#include "platform/types.h"
#include "tests/harness.h"

namespace {

constexpr std::size_t MiB = 1024 * 1024;

// What a paste leaves behind, for comparing two ways of pasting.
struct Outcome {
    SheetLines lines;
    int line = 0;
    int caretX = 0;
    int caretY = 0;
    bool modified = false;
    QImage focused, dimmed;
};

// Random bytes from a fixed seed, none of them in `without`.
std::string randomBytes(std::size_t n, unsigned seed, const std::string& without) {
    std::mt19937 gen(seed);
    std::string s;
    s.reserve(n);
    while (s.size() < n) {
        char c = static_cast<char>(gen() & 0xFF);
        if (without.find(c) == std::string::npos) s.push_back(c);
    }
    return s;
}

std::string repeated(const std::string& piece, std::size_t n) {
    std::string s;
    s.reserve(n + piece.size());
    while (s.size() < n) s += piece;
    s.resize(n);
    return s;
}

std::string numberedLines(std::size_t n, const char* breakBytes) {
    std::string s;
    s.reserve(n + 64);
    for (int i = 0; s.size() < n; ++i) s += "task " + std::to_string(i) + " of the long list" + breakBytes;
    s.resize(n);
    return s;
}

// Line breaks of every kind, Tabs, Escapes, Backspaces and stray control
// bytes, over and over.
std::string mixedBreaks(std::size_t n) {
    const char* pieces[] = {"alpha\r\n", "beta\r", "gamma\n", "\tdelta\n\r", "eps\bilon\r\r\n", "z\x1b\x01\x7f\xe9\n"};
    std::string s;
    for (int i = 0; s.size() < n; ++i) s += pieces[i % 6];
    s.resize(n);
    return s;
}

// Where the paste starts: at the top of an empty page, at the end of a full
// first line, or inside the second of a few typed lines with a done line
// further down.
enum Start { EmptyPage, FullLine, InsideText };

struct Case {
    const char* name;
    int page;
    Start start;
    std::string big;        // goes onto the clipboard
    std::string reference;  // typed byte by byte, it gives the same page
};

// A text of 10 MiB and a short one that lands the same way: once the last
// line has taken all it can, further characters and line breaks change
// nothing, and only backspaces could.
std::vector<Case> cases() {
    std::vector<Case> c;
    std::string line = repeated("lorem ipsum dolor ", 10 * MiB);
    c.push_back({"one long line", PageTodo, EmptyPage, line, line.substr(0, 4096)});
    c.push_back({"one long line inside a line", PageTodo, InsideText, line, line.substr(0, 4096)});
    // Nothing fits, yet the sheet counts as modified, as after typing.
    c.push_back({"one long line after a full one", PageTodo, FullLine, line, line.substr(0, 10)});
    std::string lines = numberedLines(10 * MiB, "\r\n");
    c.push_back({"many lines", PageTodo, EmptyPage, lines, lines.substr(0, 4096)});
    c.push_back({"many lines before typed ones", PageTodo, InsideText, lines, lines.substr(0, 4096)});
    std::string lfLines = numberedLines(10 * MiB, "\n");
    c.push_back({"many lines on the inventory", PageInventory, EmptyPage, lfLines, lfLines.substr(0, 4096)});
    // Its backspaces act to the end, so only a shorter whole text compares.
    std::string mixed = mixedBreaks(8 * 1024);
    c.push_back({"CR LF mix", PageTodo, InsideText, mixed, mixed});
    // Random bytes: all of them in the head and the end, everything but
    // backspaces (and the ending zero) in the 10 MiB between.
    std::string head = randomBytes(6 * 1024, 1, std::string(1, '\0'));
    std::string middle = randomBytes(10 * MiB, 2, std::string("\0\b", 2));
    std::string end = randomBytes(2048, 3, std::string(1, '\0'));
    c.push_back({"random bytes", PageTodo, InsideText, head + middle + end, head + middle.substr(0, 4096) + end});
    c.push_back({"random bytes on the inventory", PageInventory, EmptyPage, head + middle + end,
                 head + middle.substr(0, 4096) + end});
    // Plain text ends at its first zero byte.
    c.push_back({"zero byte", PageTodo, InsideText, "abc" + std::string(1, '\0') + line, "abc"});
    return c;
}

class PasteTest : public KlemmoraTest {
protected:
    void SetUp() override {
        KlemmoraTest::SetUp();
        makeWorkFolders();
        startProgram();
    }
    // The same page before each paste.
    void prepare(int page, Start start) {
        if (a().view.currentPage != page) showPage(a(), page);
        // The whole picture goes back to its skin: no ink of an earlier run stays.
        restoreRectOn(a(), page, 0, 0, WindowWidth, WindowHeight);
        if (page == PageTodo) {
            a().sheetModified = false;
            command(CmdNewList);
        } else {
            clearLines(a().inv.lines);
            drawInventoryLines(a());
        }
        if (start != InsideText) {
            if (start == FullLine) type(std::string(LineBytes, 'i'));
            a().sheetModified = false;
            return;
        }
        type("Write the report\rCall Anna about the offer\r\r\rTidy the desk\rSent the invoice");
        if (page == PageTodo) {
            ASSERT_EQ(addScore(a(), 5, 'v', 0), 0);
        }
        key(plat::VkUp);
        key(plat::VkUp);
        key(plat::VkUp);
        key(plat::VkUp);
        key(plat::VkHome);
        for (int i = 0; i < 5; ++i) key(plat::VkRight);
        a().sheetModified = false;
    }
    Outcome outcome() {
        Outcome o;
        o.lines = *a().view.edited;
        o.line = a().view.currentLine;
        o.caretX = a().view.caretX;
        o.caretY = a().view.caretY;
        o.modified = a().sheetModified;
        o.focused = plat::qt::surfaceImage(surf(a(), a().view.currentPage, FocusedPage)).copy();
        o.dimmed = plat::qt::surfaceImage(surf(a(), a().view.currentPage, DimmedPage)).copy();
        return o;
    }
    void expectSame(const Outcome& got, const Outcome& want, bool pictures) {
        for (int r = 0; r < LineCount; ++r) {
            EXPECT_EQ(std::string(got.lines.lineText[r], LineBytes), std::string(want.lines.lineText[r], LineBytes))
                << "row " << r;
            EXPECT_EQ(got.lines.lineLength[r], want.lines.lineLength[r]) << "row " << r;
            EXPECT_EQ(got.lines.caretColumn[r], want.lines.caretColumn[r]) << "row " << r;
        }
        EXPECT_EQ(got.line, want.line);
        EXPECT_EQ(got.caretX, want.caretX);
        EXPECT_EQ(got.caretY, want.caretY);
        EXPECT_EQ(got.modified, want.modified);
        if (!pictures) return;
        expectSamePicture(got.focused, want.focused, "focused");
        expectSamePicture(got.dimmed, want.dimmed, "dimmed");
    }
    static void expectSamePicture(const QImage& got, const QImage& want, const char* which) {
        if (got == want) return;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x)
                if (got.pixel(x, y) != want.pixel(x, y)) {
                    ADD_FAILURE() << which << " picture differs first at " << x << "," << y;
                    return;
                }
    }
};

}  // namespace

// Typing shifts the rest of a line cell by cell, and a shifted or deleted
// glyph can leave a speck of ink where it stood (the crossbar of a T reaching
// into the cell before it); the paste draws each changed row once, without
// those specks. So pictures are compared where typing never shifts or
// deletes: a page filled from the top.
TEST_F(PasteTest, AHugeTextLandsAsTypingItWould) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        prepare(c.page, c.start);
        ASSERT_TRUE(plat::clipboardSetText(c.big));
        ctrl('v');
        Outcome pasted = outcome();

        prepare(c.page, c.start);
        typeTextByteByByte(a(), c.reference);
        bool noShifts = c.start != InsideText && c.reference.find('\b') == std::string::npos;
        expectSame(pasted, outcome(), noShifts);
    }
}

// The clipboard is read in pieces; they join up to its whole text, and the
// reader may stop early.
TEST_F(PasteTest, TheClipboardIsReadPieceByPiece) {
    ASSERT_TRUE(plat::clipboardSetText(std::string(3 * MiB, 'w') + "\r\n"));
    std::string back;
    ASSERT_TRUE(plat::clipboardGetText(back));
    EXPECT_EQ(back.size(), 3 * MiB + 2);
    // Reading in pieces gives the same text, and stops when told.
    std::string joined;
    int pieces = 0;
    ASSERT_TRUE(plat::clipboardReadText([&](std::string_view p) {
        joined += p;
        ++pieces;
        return true;
    }));
    EXPECT_EQ(joined, back);
    EXPECT_GT(pieces, 1);
    joined.clear();
    ASSERT_TRUE(plat::clipboardReadText([&](std::string_view p) {
        joined += p;
        return false;
    }));
    EXPECT_LT(joined.size(), back.size());
    EXPECT_EQ(joined, back.substr(0, joined.size()));
}

// A character that has no Windows-1252 byte pastes as one '?', so the user
// sees that something did not fit; one outside the 16-bit plane too.
TEST_F(PasteTest, CharactersWithoutAByteBecomeQuestionMarks) {
    struct Row {
        QString text;
        std::string line;
    };
    const Row rows[] = {
        {QString::fromUtf8("na\xC3\xAFve \xE2\x86\x92 caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC"),
         "na\xEFve ? caf\xE9 ?? \x80"},
        {QString::fromUtf8("\xF0\x9F\x8D\x85 tomato"), "? tomato"},
        {QString::fromUtf8("\xE2\x80\x9Cquoted\xE2\x80\x9D \xC5\x92uvre \xC2\x80"), "\x93quoted\x94 \x8Cuvre ?"},
        {QString(QChar(0xD83C)) + QStringLiteral("x"), "?x"},  // half of a pair alone
    };
    for (const Row& r : rows) {
        prepare(PageTodo, InsideText);
        key(plat::VkDown);
        key(plat::VkDown);  // the empty row 3
        QGuiApplication::clipboard()->setText(r.text);
        ctrl('v');
        EXPECT_EQ(todoLine(3), r.line) << r.text.toStdString();
        std::string read;
        ASSERT_TRUE(plat::clipboardGetText(read));
        EXPECT_EQ(read, r.line);
    }
}
