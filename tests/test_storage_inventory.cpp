// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>
#include <filesystem>

#include "app/core/dispatch.h"
#include "app/files/inventory_file.h"
#include "app/view/pages.h"
#include "platform/files.h"
#include "platform/testing.h"
#include "tests/harness.h"
#include "tests/storage_fixtures.h"

namespace fs = std::filesystem;

// Checks that the inventory list is written to InvList.txt in the working directory and read back
// row by row. The file is 25 scrambled rows of 60 bytes and nothing else. One test goes through
// typing, saving and a restart; the other calls the loader on a fresh App for each prepared file,
// which keeps rows, log and length of one case out of the next.
class StorageInventoryTest : public KlemmoraTest {
protected:
    // A row of LineBytes characters has no zero byte, so the length search stops at the end of the
    // slot.
    std::string invLine(int r) const {
        const char* t = app->inv.lines.lineText[r];
        return std::string(t, strnlen(t, LineBytes));
    }
    bool logged(const std::string& l) const {
        return std::find(app->log.lines.begin(), app->log.lines.end(), l) != app->log.lines.end();
    }
};

TEST_F(StorageInventoryTest, SavedRowsComeBackAfterRestart) {
    makeWorkFolders();
    startProgram();
    // Typing goes to the page that is shown, so the inventory has to be in front first.
    showPage(a(), PageInventory);
    type("Read the manual");
    chr('\r');
    // A full row has no zero byte in its slot.
    std::memset(a().inv.lines.lineText[1], 'w', LineBytes);
    // Saving from elsewhere still writes into the working directory.
    fs::create_directories(path("elsewhere"));
    // Moves the process away from the working directory. A save that used a relative name would
    // now land in "elsewhere".
    plat::setCurrentDir(path("elsewhere"));
    command(CmdSave);
    EXPECT_FALSE(fs::exists(path("elsewhere/InvList.txt")));
    std::string file = readAll(path("InvList.txt"));
    ASSERT_EQ(file.size(), 1500u);
    std::string plain = unscrambledText(file);
    EXPECT_EQ(plain.substr(0, 60), "Read the manual" + std::string(45, '\0'));
    EXPECT_EQ(plain.substr(60, 60), std::string(60, 'w'));

    restartProgram();
    EXPECT_EQ(invLine(0), "Read the manual");
    EXPECT_EQ(invLine(1), std::string(60, 'w'));
    // The fill above wrote the slot without touching its length, so this 60 was worked out from
    // the bytes when the file was loaded.
    EXPECT_EQ(a().inv.lines.lineLength[1], 60);
    EXPECT_EQ(invLine(2), "");
    EXPECT_FALSE(logged("Inv lst file does not exist."));
}

TEST_F(StorageInventoryTest, MissingShortLongOrFolderFiles) {
    std::string plain(1500, '\0');
    // Each row gets a six-character text of its own, "Item A" to "Item Y", so a shifted row would
    // be noticed.
    for (int r = 0; r < 25; ++r) plain.replace(r * 60, 6, "Item " + std::string(1, char('A' + r)));
    std::string full = scrambledText(plain);
    struct Case {
        std::string bytes;
        bool folder;
        int fullRows, partChars;  // rows read whole, characters of the next one
        bool logLine;
    };
    // A folder is not taken for a missing file: it is named in a message.
    for (const Case& c : {Case{.bytes = "", .folder = true, .fullRows = 0, .partChars = 0, .logLine = false},
                          Case{.bytes = "", .folder = false, .fullRows = 0, .partChars = 0, .logLine = false},
                          Case{.bytes = full.substr(0, 64), .folder = false, .fullRows = 1, .partChars = 4, .logLine = false},
                          Case{.bytes = full.substr(0, 123), .folder = false, .fullRows = 2, .partChars = 3, .logLine = false},
                          Case{.bytes = full + "trailing", .folder = false, .fullRows = 25, .partChars = 0, .logLine = false}}) {
        SCOPED_TRACE(c.bytes.size());
        // Clears what the previous case left, which may be a folder, before a file or folder takes
        // the name again.
        fs::remove_all(path("InvList.txt"));
        boxes.clear();
        if (c.folder) fs::create_directories(path("InvList.txt"));
        else writeBytes(path("InvList.txt"), c.bytes);
        app = std::make_unique<App>();
        // The program is not started here, so the loader gets its directory by hand.
        a().workDir = work;
        loadInventory(a());
        for (int r = 0; r < 25; ++r) {
            // Rows before the cut are whole, the row at the cut has its first characters and later
            // rows are empty. 64 bytes give row 0 and "Item" of row 1; 123 give two rows and
            // "Ite". With 25 full rows no r equals fullRows, and the trailing bytes must not
            // appear.
            std::string expect = r < c.fullRows ? plain.substr(r * 60, 6) : r == c.fullRows ? plain.substr(r * 60, c.partChars) : "";
            EXPECT_EQ(invLine(r), expect) << r;
        }
        // An existing file of no bytes is not reported as missing; the log line is kept for a path
        // with nothing there.
        EXPECT_EQ(logged("Inv lst file does not exist."), c.logLine);
        ASSERT_EQ(boxes.size(), c.folder ? 1u : 0u);
        if (c.folder) {
            EXPECT_NE(boxes[0].text.find(path("InvList.txt") + "\n(Is a directory)"), std::string::npos);
        }
    }
    // Nothing there at all: only the log line.
    fs::remove_all(path("InvList.txt"));
    boxes.clear();
    app = std::make_unique<App>();
    a().workDir = work;
    loadInventory(a());
    EXPECT_TRUE(logged("Inv lst file does not exist."));
    EXPECT_TRUE(boxes.empty());
}
