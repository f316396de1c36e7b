// The Activity Inventory file: the bytes are read by the loader from the
// real file in the working directory and drawn onto page 1, as at start-up.
#include <cstring>

#include "fuzz/fuzz_world.h"
#include "sheet/render.h"
#include "storage/inventory_file.h"
#include "storage/task_file_format.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzWorld();
    return 0;
}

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
    restoreRectOn(a, PageInventory, TextLeft, RowTop, TextLimitX - TextLeft, RowHeight * LineCount);
    drawInventoryLines(a);
    for (int r = 0; r < LineCount; ++r) {
        int n = a.inv.lines.lineLength[r];
        FUZZ_CHECK(n == textLength(a.inv.lines.lineText[r]), "a loaded line's length differs from its text");
        FUZZ_CHECK(a.inv.lines.caretColumn[r] >= 0 && a.inv.lines.caretColumn[r] <= n, "caret column off the line");
    }
    return 0;
}
