// SPDX-License-Identifier: GPL-3.0-or-later
// Pasted text: the bytes go onto the system clipboard as Windows-1252 text
// and are pasted into a page that already holds a few typed lines, through
// the paste command, Ctrl+V or the Paste button; typing the same text one
// character at a time must land the same.
//
// Input: two header bytes, then the clipboard's text.
//   byte 0  bit 0     page: 0 the To-do Sheet, 1 the Activity Inventory
//           bits 1-2  how: 0 the paste command, 1 Ctrl+V, 2 the Paste button, 3 the context menu
//           bits 3-7  the row clicked before pasting (modulo 25)
//   byte 1            where on the row: x from 60 to 425
#include <cstring>
#include <string>

#include "app/core/dispatch.h"
#include "app/editing/clipboard.h"
#include "app/files/daily_task.h"
#include "app/view/pages.h"
#include "app/view/render.h"
#include "app/view/sheet_page.h"
#include "fuzz/fuzz_world.h"
#include "platform/events.h"
#include "platform/services.h"

namespace {

constexpr const char* TypedLines[2] = {"Write the report\rCall Anna about the offer\rTidy the desk",
                                       "Read mail\rPlan the week\rFix the bike chain"};

void click(App& a, int x, int y) {
    dispatch(a, {plat::EventKind::LButtonDown, 0, 0, x, y});
    dispatch(a, {plat::EventKind::LButtonUp, 0, 0, x, y});
}

// Each input starts from an empty page in view with the caret on row 0.
void emptyPage(App& a, int page) {
    if (a.view.currentPage != page) showPage(a, page);
    if (page == PageTodo) {
        a.sheetModified = false;
        sendCommand(a, CmdNewList);
        return;
    }
    clearLines(a.inv.lines);
    restoreRectOn(a, PageInventory, TextLeft, RowTop, TextLimitX - TextLeft, RowHeight * LineCount);
    drawInventoryLines(a);
}

void rightClick(App& a, int x, int y) { dispatch(a, {plat::EventKind::RButtonUp, 0, 0, x, y}); }

// The caret goes where the user clicks: the context menu's own right click
// places it differently from a left click, so that one is used for it (and
// the menu it opens is dismissed).
void placeCaretAt(App& a, int how, int x, int y) {
    if (how == 3) rightClick(a, x, y);
    else click(a, x, y);
}

void paste(FuzzWorld& w, App& a, int how, int x, int y) {
    switch (how) {
        case 0: sendCommand(a, CmdPaste); break;
        case 1:
            sendKeyDown(a, plat::VkControl);
            sendKeyDown(a, 'V');
            sendChar(a, 22);
            sendKeyUp(a, plat::VkControl);
            break;
        case 2: click(a, 174, 38); break;  // the Paste button
        default:
            w.menuChoice = CmdPaste;
            rightClick(a, x, y);
            break;
    }
}

void checkLines(const App& a, int page) {
    const SheetLines& s = page == PageTodo ? a.todo.lines : a.inv.lines;
    for (int r = 0; r < LineCount; ++r) {
        int n = s.lineLength[r];
        FUZZ_CHECK(n >= 0 && n <= LineBytes, "a line's length is off its slot");
        FUZZ_CHECK(n == textLength(s.lineText[r]), "a line's length differs from its text: a save would lose or add text");
        FUZZ_CHECK(s.caretColumn[r] >= 0 && s.caretColumn[r] <= n, "caret column off the line");
        for (int i = 0; i < n; ++i)
            FUZZ_CHECK(static_cast<unsigned char>(s.lineText[r][i]) >= 32, "a control byte landed in a line");
    }
    if (page == PageTodo) FUZZ_CHECK(s.lineLength[HeadingRow] == 0, "text landed on the heading row");
    FUZZ_CHECK(a.view.currentLine >= 0 && a.view.currentLine < LineCount, "current line off the sheet");
}

// Pasting only inserts: what stood before the caret stays, and without a
// line break in the text every other row stays as it was. A backspace in
// the text deletes, as typing it would, so such a paste is not checked.
void checkNothingLost(const SheetLines& before, const SheetLines& after, int startRow, int startColumn,
                      const std::string& text) {
    std::string pasted = text.substr(0, text.find('\0'));
    if (pasted.find('\b') != std::string::npos) return;
    bool breaks = pasted.find_first_of("\r\n") != std::string::npos;
    FUZZ_CHECK(std::memcmp(before.lineText[startRow], after.lineText[startRow], startColumn) == 0,
               "the paste changed the text before the caret");
    for (int r = 0; r < LineCount; ++r) {
        if (r == startRow || (breaks && r > startRow)) continue;
        FUZZ_CHECK(std::memcmp(before.lineText[r], after.lineText[r], LineBytes) == 0,
                   "the paste changed a row it never reached");
    }
}

// The paste works its outcome out without typing every byte; typing the
// same text one character message at a time must leave the same lines,
// caret and modified flag.
void checkSameAsTyping(App& a, SheetLines& s, const SheetLines& before, const View& viewBefore, bool modifiedBefore,
                       const std::string& text) {
    SheetLines pasted = s;
    View viewPasted = a.view;
    bool modifiedPasted = a.sheetModified;
    s = before;
    a.view = viewBefore;
    a.sheetModified = modifiedBefore;
    typeTextByteByByte(a, text);
    FUZZ_CHECK(std::memcmp(&pasted, &s, sizeof s) == 0, "the paste left other lines than typing its text does");
    FUZZ_CHECK(viewPasted.currentLine == a.view.currentLine && viewPasted.caretX == a.view.caretX &&
                   viewPasted.caretY == a.view.caretY,
               "the paste left the caret elsewhere than typing its text does");
    FUZZ_CHECK(modifiedPasted == a.sheetModified, "the paste and typing disagree on whether the sheet changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    FuzzWorld& w = fuzzWorld();
    App& a = *w.app;
    int page = data[0] & 1;
    int how = (data[0] >> 1) & 3;
    int row = (data[0] >> 3) % LineCount;
    int x = TextLeft + data[1] * (TextLimitX - TextLeft) / 255;
    int y = rowY(row) + RowHeight / 2;

    emptyPage(a, page);
    for (const char* c = TypedLines[page]; *c; ++c) sendChar(a, static_cast<unsigned char>(*c));
    placeCaretAt(a, how, x, y);
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    FUZZ_CHECK(plat::clipboardSetText(text), "the clipboard refused the text");
    std::string back;
    FUZZ_CHECK(plat::clipboardGetText(back) && back == text, "the clipboard changed the text");

    SheetLines& s = page == PageTodo ? a.todo.lines : a.inv.lines;
    SheetLines before = s;
    View viewBefore = a.view;
    bool modifiedBefore = a.sheetModified;
    int startRow = a.view.currentLine;
    int startColumn = s.caretColumn[startRow];
    paste(w, a, how, x, y);

    checkLines(a, page);
    checkNothingLost(before, s, startRow, startColumn, text);
    checkSameAsTyping(a, s, before, viewBefore, modifiedBefore, back);
    return 0;
}
