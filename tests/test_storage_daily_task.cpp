// SPDX-License-Identifier: GPL-3.0-or-later
#include <chrono>
#include <cstring>
#include <filesystem>

#include "app/core/dispatch.h"
#include "app/files/daily_task.h"
#include "platform/files.h"
#include "platform/store.h"
#include "platform/testing.h"
#include "storage/daily_task_name.h"
#include "tests/harness.h"
#include "tests/storage_fixtures.h"

namespace fs = std::filesystem;

// Drives the program through typing, commands and restarts and checks how the to-do sheet reaches
// disk and comes back. A save is compared byte by byte with the file layout: 25 text rows of 60
// scrambled bytes, 25 mark cells of 10 plain bytes and a 16-byte tally, 1766 in total. Other tests
// put cut, noisy or blocked files in place first and look at the sheet, the message boxes and the
// modified flag afterwards. The clock decides which file is today's, so tests that span two days
// set it before starting. The last test needs no running program and checks file names alone.
class StorageDailyTaskTest : public KlemmoraTest {
protected:
    std::string todayFile() const { return path("dailytask/2026/12/DailyTask_2026-12-13.pm2"); }
    bool logged(const std::string& l) const {
        return std::find(app->log.lines.begin(), app->log.lines.end(), l) != app->log.lines.end();
    }
    // The marks as loaded from the file, before any replay. A cell with ten marks has no zero
    // byte, so the length search is capped at 10.
    std::string stored(int row) const {
        const char* c = reinterpret_cast<const char*>(app->todo.storedScoreCells[row]);
        return std::string(c, strnlen(c, 10));
    }
    // Writes a row's marks directly and keeps the count in step, bypassing the scoring rules. The
    // tally does not follow, and bytes after the copied marks stay as they were, so this suits a
    // cell that is still empty.
    void setMarks(int row, const std::string& marks) {
        std::memcpy(a().todo.scores.cell[row], marks.data(), marks.size());
        a().todo.scores.count[row] = static_cast<int>(marks.size());
    }
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> t;
        for (const auto& b : boxes) t.push_back(b.text);
        return t;
    }
};

TEST_F(StorageDailyTaskTest, SavedSheetIsTheDocumentedLayoutAndComesBackAfterRestart) {
    makeWorkFolders();
    startProgram();
    type("Buy milk");
    chr('\r');
    type("Call Anna");
    setMarks(0, "X'x");
    // setMarks counts nothing, so the tally is filled in by hand to agree with the marks: "X'x"
    // holds two pomodoros and one internal interruption. Without that agreement the replay after
    // the restart would change the counts and the second save would differ.
    a().tally.dayUsed = 1;
    a().tally.pomodoroCount = 2;
    a().tally.abandonedCount = 4;
    a().tally.internalCount = 1;
    command(CmdSave);

    // The month folders are made on demand.
    std::string file = readAll(todayFile());
    // 25 * 60 bytes of text, 25 * 10 of marks and 16 of tally make 1766. The first 1500 bytes are
    // scrambled; the marks and tally are compared as they stand in the file.
    ASSERT_EQ(file.size(), 1766u);
    std::string text = unscrambledText(file.substr(0, 1500));
    EXPECT_EQ(text.substr(0, 60), "Buy milk" + std::string(52, '\0'));
    EXPECT_EQ(text.substr(60, 9), "Call Anna");
    // Row 12 starts at byte 720 and holds a heading that the program put there, not the test.
    EXPECT_EQ(text.substr(12 * 60, 29), "   --- Unplanned & Urgent ---");
    EXPECT_EQ(file.substr(1500, 10), std::string("X'x") + std::string(7, '\0'));
    // The tally begins at 1500 + 250 = 1750 with days used, pomodoros, abandoned and internal
    // counts, one byte for each.
    EXPECT_EQ(file.substr(1750, 16), std::string("\x01\x02\x04\x01", 4) + std::string(12, '\0'));
    EXPECT_FALSE(a().sheetModified);
    EXPECT_EQ(a().sheetFileTitle, "DailyTask_2026-12-13.pm2");
    std::string last;
    EXPECT_EQ(plat::storeReadString("last2dofilename", last), plat::StoreStatus::Ok);
    EXPECT_EQ(last, todayFile());
    EXPECT_TRUE(logged("Save Daily-task"));
    EXPECT_TRUE(boxes.empty());

    restartProgram();
    EXPECT_EQ(todoLine(0), "Buy milk");
    EXPECT_EQ(todoLine(1), "Call Anna");
    EXPECT_EQ(stored(0), "X'x");
    EXPECT_EQ(a().tally.dayUsed, 1);
    // No mark stands for an abandoned pomodoro here, so this 4 has to come from the tally in the
    // file.
    EXPECT_EQ(a().tally.abandonedCount, 4);
    EXPECT_EQ(a().sheetFileTitle, "DailyTask_2026-12-13.pm2");
    EXPECT_FALSE(a().sheetModified);
    // The marks were replayed and counted again, so the next save writes the same bytes.
    EXPECT_EQ(a().todo.scores.count[0], 3);
    EXPECT_EQ(a().tally.pomodoroCount, 2);
    command(CmdSave);
    EXPECT_EQ(readAll(todayFile()), file);
}

// Every cut of a saved file loads what it still holds and nothing else.
TEST_F(StorageDailyTaskTest, TodaysFileTruncatedAtAnyByteOrTooLong) {
    TaskFixture f;
    // The filler grows by two letters a row, so the cuts meet rows of many lengths. Row 24 is the
    // longest of this pattern: 7 characters and 48 letters give 55, still within the 60-byte slot.
    for (int r = 0; r < 25; ++r) f.text.push_back("Task " + std::to_string(r) + std::string(r * 2, 'a' + r));
    f.text[7] = std::string(60, 'F');  // a full row has no zero byte
    f.marks = {"X", "xx'", "", "xv"};
    // The file claims 5 pomodoros and 3 abandoned ones. The two numbers are treated differently on
    // loading, as the checks at the end of the loop show.
    f.tally = std::string("\x01\x05\x03\x02\x01\x04", 6) + std::string(10, '\0');
    std::string full = f.bytes(), plain = f.plainText();
    a().workDir = work;
    // Runs from the empty file through the complete 1766 bytes to 40 bytes too many. The surplus
    // is made of 'Z', which would show up if it were read as data.
    for (std::size_t n = 0; n <= full.size() + 40; ++n) {
        std::string bytes = n <= full.size() ? full.substr(0, n) : full + std::string(n - full.size(), 'Z');
        writeBytes(todayFile(), bytes);
        loadStartSheet(a());
        // Even a file of no bytes counts as today's sheet and gives it its title; it is not
        // treated as missing.
        ASSERT_EQ(a().sheetFileTitle, "DailyTask_2026-12-13.pm2");
        for (int r = 0; r < 25; ++r) {
            // Bytes of row r that survive the cut. With n = 130, row 1 has its full 60, row 2 has
            // 10 and row 3 none. The comparison comes before the subtraction because the values
            // are unsigned and would wrap around.
            std::size_t have = std::min<std::size_t>(60, n > r * 60u ? n - r * 60u : 0);
            std::string row = plain.substr(r * 60, have);
            // A row that is full or cut before its first zero byte has no terminator; find then
            // gives npos and substr keeps the whole piece.
            ASSERT_EQ(todoLine(r), row.substr(0, row.find('\0'))) << "cut " << n << " row " << r;
        }
        for (std::size_t i = 0; i < 250; ++i)
            ASSERT_EQ(a().todo.storedScoreCells[i / 10][i % 10], 1500 + i < n ? (unsigned char)full[1500 + i] : 0)
                << "cut " << n;
        // A byte at offset 1750 is present from a length of 1751 on, hence the strict comparison.
        // The abandoned count lies two bytes further, at 1752.
        EXPECT_EQ(a().tally.dayUsed, n > 1750 ? 1 : 0);
        EXPECT_EQ(a().tally.abandonedCount, n > 1752 ? 3 : 0);
        EXPECT_EQ(a().tally.pomodoroCount, 0);  // the replay of the marks counts them
        EXPECT_FALSE(a().sheetModified);
    }
}

TEST_F(StorageDailyTaskTest, FilesOfAnotherKeyOrNotFilesAtAllStartWithoutHarm) {
    makeWorkFolders();
    std::string noise;
    // 131 is odd, so 256 steps in a row give 256 different byte values. The noise therefore puts
    // zeros, control characters and high bytes into the text, the marks and the tally.
    for (int i = 0; i < 1766; ++i) noise += static_cast<char>((i * 131 + 7) % 256);
    writeBytes(todayFile(), noise);
    startProgram();
    // Its text is unreadable and its cells may hold too many marks, which the
    // replay skips and reports in one message; the sheet still opens.
    EXPECT_EQ(a().sheetFileTitle, "DailyTask_2026-12-13.pm2");
    EXPECT_TRUE(a().windowCreated);
    EXPECT_LE(boxes.size(), 1u);

    // The file has to go first, since a folder cannot be made under a name that a file still
    // holds.
    fs::remove(todayFile());
    boxes.clear();
    fs::create_directories(todayFile());  // a folder named like the file
    restartProgram();
    EXPECT_EQ(a().sheetFileTitle, "");
    EXPECT_EQ(todoLine(0), "");
    // Not taken for a missing file: it is named, and no yesterday's sheet
    // stands in for it.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "This file could not be read:\n\n" + todayFile() +
                                 "\n(Is a directory)\n\nKlemmora leaves this file as it is and does not save over it "
                                 "until it is started again.");
    EXPECT_FALSE(a().sheetModified);
}

TEST_F(StorageDailyTaskTest, NewDayCarriesOverOpenTasksWithoutMarks) {
    makeWorkFolders();
    // The first sheet is saved as the 12th's. On the next start the clock says the 13th, for which
    // no file exists, and the tasks come from the sheet of the day before.
    setClock(2026, 12, 12);
    startProgram();
    type("Open task");
    chr('\r');
    type("Done task");
    chr('\r');
    type("Another");
    setMarks(0, "x");
    // The "v" marks a task as done. Row 0 has a pomodoro but no "v", so it still counts as open
    // and is carried over.
    setMarks(1, "xv");
    a().tally.abandonedCount = 2;
    command(CmdSave);
    ASSERT_TRUE(fs::exists(path("dailytask/2026/12/DailyTask_2026-12-12.pm2")));

    setClock(2026, 12, 13);
    restartProgram();
    EXPECT_EQ(todoLine(0), "Open task");
    EXPECT_EQ(todoLine(1), "");  // blank, not closed up
    EXPECT_EQ(todoLine(2), "Another");
    for (int r = 0; r < 25; ++r) EXPECT_EQ(stored(r), "") << r;
    EXPECT_EQ(a().tally.abandonedCount, 0);
    // The carried-over sheet belongs to no file yet. It has no title and counts as modified,
    // because its content under the new date exists in memory alone until it is saved.
    EXPECT_EQ(a().sheetFileTitle, "");
    EXPECT_TRUE(a().sheetModified);

    command(CmdSave);
    std::string text = unscrambledText(readAll(todayFile()).substr(0, 1500));
    EXPECT_EQ(text.substr(0, 9), "Open task");
    // The done task leaves 60 zero bytes in the file too, so none of its old text stays behind in
    // the slot.
    EXPECT_EQ(text.substr(60, 60), std::string(60, '\0'));
    EXPECT_EQ(text.substr(120, 7), "Another");
}

TEST_F(StorageDailyTaskTest, LastFileMissingOrAFolderGivesAnEmptySheet) {
    makeWorkFolders();
    fs::create_directories(path("dailytask/2026/12/DailyTask_2026-12-12.pm2"));
    bool started = false;
    // A missing file is no news; a folder in its place is named.
    for (auto [last, named] : {std::pair{path("nowhere/DailyTask_2026-12-12.pm2"), false},
                               std::pair{path("dailytask/2026/12/DailyTask_2026-12-12.pm2"), true}}) {
        // The start looks up the last sheet under this key, so setting it here chooses which path
        // is tried when today has no file.
        plat::storeWriteString("last2dofilename", last);
        boxes.clear();
        // The first round has no running program to close, so it starts one; the second closes
        // that one and starts again.
        if (started) restartProgram();
        else startProgram();
        started = true;
        EXPECT_EQ(todoLine(0), "") << last;
        EXPECT_FALSE(a().sheetModified);
        ASSERT_EQ(boxes.size(), named ? 1u : 0u) << last;
        if (named) {
            EXPECT_NE(boxes[0].text.find(last + "\n(Is a directory)"), std::string::npos);
        }
    }
}

// The set-up makes "dailytask"; when it is gone the save makes it again,
// with the year and month folders, without moving the current directory.
TEST_F(StorageDailyTaskTest, MissingDailytaskFolderIsMadeAgain) {
    // makeWorkFolders is left out on purpose, so the first attempt to create the file fails.
    startProgram();
    type("Unsaved");
    command(CmdSave);
    const auto& l = a().log.lines;
    auto at = std::find(l.begin(), l.end(), "Save Daily-task");
    ASSERT_NE(at, l.end());
    // Guards the two look-ups below: at[1] and at[2] exist only if at least three lines remain,
    // counting the one found.
    ASSERT_GE(l.end() - at, 3);
    // The failed first attempt stays in the log although the save then succeeds. The inventory
    // line right after it shows that the repair adds no further line.
    EXPECT_EQ(at[1], "CreateFile last error 2: No such file or directory");
    EXPECT_EQ(at[2], "Save Inv lst");
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(a().sheetModified);
    EXPECT_EQ(readAll(todayFile()).size(), 1766u);
    EXPECT_EQ(plat::currentDir(), work);
    EXPECT_EQ(readAll(path("InvList.txt")).size(), 1500u);
}

TEST_F(StorageDailyTaskTest, FolderWhereTheFileShouldBeShowsTheSaveMessage) {
    makeWorkFolders();
    // The folder is there before the start, so loading fails first and the program remembers the
    // path as unreadable. The save then refuses with its own wording and not with the system's
    // reason.
    fs::create_directories(todayFile());
    startProgram();
    type("Unsaved");
    // Drops the message from the start, so that what follows counts the boxes of the save alone.
    boxes.clear();
    command(CmdSave);
    ASSERT_EQ(boxTexts(), std::vector<std::string>{"Error Saving To-do Sheet\n\n" + todayFile() +
                                                   "\nwas not written: it could not be read when Klemmora loaded it, "
                                                   "and Klemmora does not save over a file it could not read.\nMake it "
                                                   "readable and start Klemmora again."});
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].flags & plat::MbIconMask, plat::MbIconWarning);
    EXPECT_TRUE(logged("Not saved over an unreadable file: " + todayFile()));
    EXPECT_TRUE(a().sheetModified);
    std::string last;
    // A save that failed must not be remembered as the last sheet, or the next day would try to
    // carry over from it.
    EXPECT_NE(plat::storeReadString("last2dofilename", last), plat::StoreStatus::Ok);
    EXPECT_TRUE(fs::is_directory(todayFile()));
}

// A write that stops part-way (disk full) keeps the old files and says so.
TEST_F(StorageDailyTaskTest, WriteFailingPartWayKeepsTheOldFilesAndTheModifiedFlag) {
    makeWorkFolders();
    startProgram();
    type("First version");
    command(CmdSave);
    std::string oldSheet = readAll(todayFile()), oldInventory = readAll(path("InvList.txt"));
    // The folder listings are taken while both files are complete. Comparing them after the
    // failure shows that no half-written temporary is left beside them.
    auto sheetFolder = folderEntries(path("dailytask/2026/12")), workFolder = folderEntries(work);

    type(" and more");
    {
        // Both files are larger than 100 bytes, 1766 and 1500, so both writes fail part-way. The
        // inner block confines the limit to this one save.
        FileSizeLimit limit(100);
        command(CmdSave);
    }
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Error Saving To-do Sheet\n\n" + todayFile() + "\n(File too large)",
                                                    "Error Saving Inventory-List\n\n" + path("InvList.txt") +
                                                        "\n(File too large)"}));
    EXPECT_TRUE(a().sheetModified);
    EXPECT_EQ(readAll(todayFile()), oldSheet);
    EXPECT_EQ(readAll(path("InvList.txt")), oldInventory);
    EXPECT_EQ(folderEntries(path("dailytask/2026/12")), sheetFolder);
    EXPECT_EQ(folderEntries(work), workFolder);

    // The prompt at exit asks again, and this time the disk takes it.
    answers.push_back(plat::IdYes);
    restartProgram();
    EXPECT_EQ(todoLine(0), "First version and more");
}

TEST_F(StorageDailyTaskTest, InventoryFailureAloneKeepsTheSheetsUnsaved) {
    makeWorkFolders();
    startProgram();
    // Made after the start, so the inventory has already been loaded without trouble. The save
    // then runs into the folder itself and reports the system's reason, not an earlier failed
    // read.
    fs::create_directories(path("InvList.txt"));
    type("Task");
    command(CmdSave);
    EXPECT_EQ(readAll(todayFile()).size(), 1766u);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Error Saving Inventory-List\n\n" + path("InvList.txt") +
                                                   "\n(Is a directory)"});
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].flags & plat::MbIconMask, plat::MbIconWarning);
    // The sheet reached the disk, but the flag covers the inventory as well and stays set while
    // either is unsaved.
    EXPECT_TRUE(a().sheetModified);
}

// A save killed before its rename leaves "<name>.saving-XXXXXX" behind. The
// next save of that file removes such leftovers once they are stale, and
// nothing else.
TEST_F(StorageDailyTaskTest, NextSaveRemovesStaleTemporariesOfThatFileOnly) {
    makeWorkFolders();
    fs::create_directories(path("dailytask/2026/12"));
    const std::string dir = path("dailytask/2026/12") + "/";
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const struct {
        std::string name;
        bool stale;
        bool removed;
    } files[] = {
        {"DailyTask_2026-12-13.pm2.saving-a1B2c3", true, true},
        {"DailyTask_2026-12-13.pm2.saving-ZZZZZZ", true, true},
        {"DailyTask_2026-12-13.pm2.saving-fresh1", false, false},  // may be a save in progress
        {"DailyTask_2026-12-13.pm2.saving-abc12", true, false},    // five characters
        {"DailyTask_2026-12-13.pm2.saving-abc1234", true, false},  // seven
        {"DailyTask_2026-12-13.pm2.saving-ab-123", true, false},   // not a letter or digit
        {"DailyTask_2026-12-13.pm2.backup", true, false},          // the user's own copy
        {"DailyTask_2026-12-12.pm2.saving-a1B2c3", true, false},   // another day's file
        {"notes.txt", true, false},
    };
    for (const auto& f : files) {
        writeBytes(dir + f.name, "left over");
        // Set after the write, because writing gives the file a fresh time. The one entry that is
        // not stale keeps that fresh time.
        if (f.stale) fs::last_write_time(dir + f.name, old);
    }
    fs::create_directory(dir + "DailyTask_2026-12-13.pm2.saving-folder");  // a folder is never touched
    // As old as the stale files and with the same prefix, so its age cannot be what spares it.
    fs::last_write_time(dir + "DailyTask_2026-12-13.pm2.saving-folder", old);

    startProgram();
    type("Saved");
    command(CmdSave);
    EXPECT_TRUE(boxes.empty());
    for (const auto& f : files) EXPECT_EQ(fs::exists(dir + f.name), !f.removed) << f.name;
    EXPECT_TRUE(fs::is_directory(dir + "DailyTask_2026-12-13.pm2.saving-folder"));
    restartProgram();
    EXPECT_EQ(todoLine(0), "Saved");
}

// A day's file is named without leading zeros, lies in its month's folder,
// and its name gives the date back; a name of another form gives none.
TEST(DailyTaskName, NamesPathsAndTheDateBack) {
    struct Case {
        int year, month, day;
        const char* name;
    };
    // One-digit and two-digit months and days, so that padding with zeros would show in the name.
    for (const Case& c : {Case{2026, 3, 7, "DailyTask_2026-3-7.pm2"}, Case{2026, 12, 31, "DailyTask_2026-12-31.pm2"},
                          Case{1999, 1, 1, "DailyTask_1999-1-1.pm2"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dailyTaskFileName(c.year, c.month, c.day), c.name);
        const std::string sep(1, plat::pathSeparator());
        EXPECT_EQ(dailyTaskPath("w", c.year, c.month, c.name),
                  "w" + sep + "dailytask" + sep + std::to_string(c.year) + sep + std::to_string(c.month) + sep + c.name);
        int y = 0, m = 0, d = 0;
        ASSERT_TRUE(parseSheetDate(c.name, y, m, d));
        // Folds the date into one number, 2026-3-7 into 20260307, so a swapped month and day
        // cannot pass unnoticed.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.year * 10000 + c.month * 100 + c.day);
    }
    int y = 0, m = 0, d = 0;
    // A foreign name, an empty one, one without a day and one with a different prefix.
    for (const char* other : {"odd name.pm2", "", "DailyTask_2026-3.pm2", "Daily_2026-3-7.pm2"})
        EXPECT_FALSE(parseSheetDate(other, y, m, d)) << other;
}
