// SPDX-License-Identifier: GPL-3.0-or-later
// Faults the fuzz targets (fuzz/) found, kept as plain tests: each starts
// from the file the fuzzer made up and edits it as a user would.
#include <cstring>
#include <string>

#include "app/core/dispatch.h"
#include "app/view/pages.h"
#include "platform/types.h"
#include "storage/task_file_format.h"
#include "tests/harness.h"
#include "tests/storage_fixtures.h"

namespace {

class FuzzRegressionTest : public KlemmoraTest {
protected:
    // (Re)starts the program on an inventory whose row 0 holds `row0` and
    // shows it with the caret at the start of that row.
    void startWithInventoryRow(const std::string& row0) {
        std::string plain(TextBlockBytes, '\0');
        plain.replace(0, row0.size(), row0);
        makeWorkFolders();
        writeBytes(path("InvList.txt"), scrambledText(plain));
        if (started) restartProgram();
        else startProgram();
        started = true;
        showPage(a(), PageInventory);
        key(plat::VkHome);
        ASSERT_EQ(a().view.currentLine, 0);
    }
    bool started = false;
    std::string row0() { return std::string(a().inv.lines.lineText[0], textLength(a().inv.lines.lineText[0])); }
    int length0() { return a().inv.lines.lineLength[0]; }
    // What the next save writes for row 0.
    std::string savedRow0() {
        command(CmdSave);
        return unscrambledText(readAll(path("InvList.txt"))).substr(0, LineBytes);
    }
};

struct EditOfLoadedLine {
    const char* name;
    std::string loaded;
    int column;     // where the caret goes first
    bool backspace;  // else the Delete key
    std::string expected;
};

// A damaged or hand-made file can hold control bytes, and a line typed in a
// narrow font is wider than the row once a wider font is chosen. Backspace
// and Delete move the rest of such a line left: every byte of it stays, and
// the line's length stays that of its text, so typing at its end is saved.
TEST_F(FuzzRegressionTest, BackspaceAndDeleteKeepTheRestOfALoadedLine) {
    const std::string wide(50, 'W');
    const EditOfLoadedLine cases[] = {
        {"control bytes after the caret", "ab\x01" "cd\x1f" "e", 2, true, std::string("a\x01" "cd\x1f" "e")},
        {"a tab after the caret", "ab\tcd", 1, false, "a\tcd"},
        {"a line wider than the row", wide, 3, true, std::string(49, 'W')},
        {"delete in a line wider than the row", "x" + wide, 0, false, wide},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startWithInventoryRow(c.loaded);
        for (int i = 0; i < c.column; ++i) key(plat::VkRight);
        if (c.backspace) chr('\b');
        else key(plat::VkDelete);
        EXPECT_EQ(row0(), c.expected);
        EXPECT_EQ(length0(), static_cast<int>(c.expected.size()));
        key(plat::VkEnd);
        EXPECT_EQ(a().inv.lines.caretColumn[0], static_cast<int>(c.expected.size()));
        std::string file = savedRow0();
        EXPECT_EQ(file.substr(0, textLength(file.data())), c.expected);
    }
}

}  // namespace
