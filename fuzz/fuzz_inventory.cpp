// SPDX-License-Identifier: GPL-3.0-or-later
// The Activity Inventory file: the bytes are read by the loader from the
// real file in the working directory and drawn onto page 1, as at start-up;
// then the first loaded lines are edited once the way a user would, since a
// damaged or hand-made file may hold what typing never puts into a line.
#include <cstring>
#include <string>

#include "app/core/dispatch.h"
#include "app/files/inventory_file.h"
#include "app/view/pages.h"
#include "app/view/render.h"
#include "app/view/sheet_page.h"
#include "fuzz/fuzz_world.h"
#include "platform/events.h"
#include "platform/surface.h"
#include "platform/types.h"
#include "storage/task_file_format.h"

namespace {

constexpr int ClickX = TextLeft + 150;

std::string textOf(const SheetLines& s, int r) { return std::string(s.lineText[r], textLength(s.lineText[r])); }

int widthOf(App& a, const std::string& text) {
    int w = 0;
    for (char c : text) w += plat::charWidth(surf(a, PageInventory, FocusedPage), static_cast<unsigned char>(c));
    return w;
}

void checkLengths(const SheetLines& s) {
    for (int r = 0; r < LineCount; ++r) {
        int n = s.lineLength[r];
        FUZZ_CHECK(n == textLength(s.lineText[r]), "a line's length differs from its text: a save would lose or add text");
        FUZZ_CHECK(s.caretColumn[r] >= 0 && s.caretColumn[r] <= n, "caret column off the line");
    }
}

// A click into the line, Backspace, Delete and one typed letter: the
// character before the caret and the one after it give way to the letter,
// and nothing else of the line changes while it fits the row.
void editLine(App& a, int r) {
    const SheetLines& s = a.inv.lines;
    std::string old = textOf(s, r);
    dispatch(a, {plat::EventKind::LButtonDown, 0, 0, ClickX, rowY(r) + RowHeight / 2});
    dispatch(a, {plat::EventKind::LButtonUp, 0, 0, ClickX, rowY(r) + RowHeight / 2});
    FUZZ_CHECK(a.view.currentLine == r, "the click did not select the line");
    auto c = static_cast<std::size_t>(s.caretColumn[r]);
    sendChar(a, '\b');
    sendKeyDown(a, plat::VkDelete);
    sendChar(a, 'k');
    checkLengths(s);
    if (widthOf(a, old + "k") >= TextLimitX - TextLeft) return;  // the row's width limit cuts lines this wide
    std::string expected = c == 0 ? "k" + old.substr(std::min<std::size_t>(1, old.size()))
                                  : old.substr(0, c - 1) + "k" + old.substr(std::min(c + 1, old.size()));
    FUZZ_CHECK(textOf(s, r) == expected, "editing a loaded line changed more than the edit");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzWorld& w = fuzzWorld();
    App& a = *w.app;
    writeInputFile(inventoryPath(a), data, size);
    loadInventory(a);

    // The loader keeps the file's text block byte for byte, however short
    // or long the file is; the rest of the sheet is empty.
    char expected[LineCount][LineBytes] = {};
    decodeTextBlock(data, size, expected);
    FUZZ_CHECK(std::memcmp(expected, a.inv.lines.lineText, sizeof expected) == 0,
               "the inventory shows other text than its file holds");

    // Clean rows for each input (the rows alone: a whole-page restore would
    // make the next drawing copy the page), then the creation's drawing.
    if (a.view.currentPage != PageInventory) showPage(a, PageInventory);
    restoreRectOn(a, PageInventory, TextLeft, RowTop, TextLimitX - TextLeft, RowHeight * LineCount);
    drawInventoryLines(a);
    checkLengths(a.inv.lines);
    // A few lines are enough: every edit redraws the rest of its line.
    int edits = 0;
    for (int r = 0; r < LineCount && edits < 4; ++r)
        if (a.inv.lines.lineLength[r] > 0) {
            editLine(a, r);
            ++edits;
        }
    return 0;
}
