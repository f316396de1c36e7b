// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>
#include <filesystem>

#include "app/core/dispatch.h"
#include "app/view/pages.h"
#include "platform/types.h"
#include "tests/harness.h"
#include "tests/storage_fixtures.h"

namespace fs = std::filesystem;

// Covers the commands that replace the to-do sheet: Open, Import and New. Tests write a sheet
// file, queue its path for the file chooser and the answers for the message boxes, run the command
// and then look at rows, marks, tally, title and modified flag. Open takes over the marks by
// replaying them, so the stored cells and the live ones are checked separately. Import brings the
// texts alone, and New empties the sheet. Queued paths and answers must be in place before the
// command that uses them.
class StorageOpenTest : public KlemmoraTest {
protected:
    bool logged(const std::string& l) const {
        return std::find(app->log.lines.begin(), app->log.lines.end(), l) != app->log.lines.end();
    }
    std::string stored(int row) const {
        const char* c = reinterpret_cast<const char*>(app->todo.storedScoreCells[row]);
        return std::string(c, strnlen(c, 10));
    }
    // The marks on the sheet itself. They match the stored ones only after the replay has accepted
    // them.
    std::string live(int row) const {
        const char* c = reinterpret_cast<const char*>(app->todo.scores.cell[row]);
        return std::string(c, strnlen(c, 10));
    }
    // A sheet of `rows` rows: "Row r" in every row, marks on a few.
    TaskFixture sheet(int rows) {
        TaskFixture f;
        f.rows = rows;
        for (int r = 0; r < rows; ++r) f.text.push_back("Row " + std::to_string(r));
        f.marks.assign(rows, "");
        // Needs at least two rows. The last row carries marks too, so a layout that loses or
        // misplaces its end is noticed.
        f.marks[1] = "x'";
        f.marks[rows - 1] = "X-";
        // The 9 pomodoros disagree on purpose with the two in the marks, which shows whether a
        // count came from the file or from the replay. The explicit length of 6 is needed because
        // the zero byte inside would otherwise end the string.
        f.tally = std::string("\x01\x09\x05\x01\x00\x01", 6) + std::string(10, '\0');
        return f;
    }
    // Returns the full path, so a file can be written and queued for the chooser in one
    // expression.
    std::string put(const std::string& rel, const std::string& bytes) {
        writeBytes(path(rel), bytes);
        return path(rel);
    }
};

TEST_F(StorageOpenTest, OpenShowsTheChooserAndBringsBackTextMarksAndAbandonedCount) {
    makeWorkFolders();
    startProgram();
    filesToOpen.push_back(put("archive/DailyTask_2026-12-10.pm2", sheet(25).bytes()));
    key(plat::VkF2);
    ASSERT_EQ(fileDialogs.size(), 1u);
    const auto& spec = fileDialogs[0];
    EXPECT_EQ(spec.title, "Open Daily-Task");
    EXPECT_EQ(spec.filters, (std::vector<std::pair<std::string, std::string>>{
                                {"Daily Task files", "*.pom;*.pm1;*.pm2;*.pm2.conflict-*"},
                                {"All Files (*.*)", "*.*"}}));
    EXPECT_EQ(spec.initialDir, path("dailytask"));
    EXPECT_EQ(spec.defaultExt, "pom");

    for (int r = 0; r < 25; ++r) EXPECT_EQ(todoLine(r), "Row " + std::to_string(r));
    EXPECT_EQ(stored(1), "x'");
    EXPECT_EQ(live(1), "x'");  // replayed through the scoring rules
    EXPECT_EQ(live(24), "X-");
    // The abandoned count is taken from the file, whereas the pomodoros are counted again: 2 from
    // "x'" and "X-", not the 9 in the tally.
    EXPECT_EQ(a().tally.abandonedCount, 5);
    EXPECT_EQ(a().tally.pomodoroCount, 2);
    EXPECT_EQ(a().sheetFileTitle, "DailyTask_2026-12-10.pm2");
    EXPECT_FALSE(a().sheetModified);
    EXPECT_EQ(a().view.currentLine, 0);
}

// Saving an opened sheet writes the same bytes it was read from.
TEST_F(StorageOpenTest, OpenedSheetSavesByteForByte) {
    makeWorkFolders();
    startProgram();
    TaskFixture f = sheet(25);
    // With the 9 of the usual fixture the save would write the recounted 2 and the files would
    // differ.
    f.tally = std::string("\x01\x02\x05\x01\x00\x01", 6) + std::string(10, '\0');  // what the marks count
    // Placed in the folder of the current month, where the save writes, so the save meets this
    // very file.
    std::string file = put("dailytask/2026/12/DailyTask_2026-12-10.pm2", f.bytes());
    filesToOpen.push_back(file);
    command(CmdOpen);
    command(CmdSave);
    EXPECT_EQ(readAll(file), f.bytes());
}

// An older file form: its extension, its number of rows and the row its heading stood in.
struct OldLayout {
    const char* ext;
    int rows, heading;
};

// The older layouts keep their planned rows; their heading row and the rows
// under it move up to row 12, marks with them.
TEST_F(StorageOpenTest, OlderLayoutsAreMovedToTheCurrentRows) {
    makeWorkFolders();
    startProgram();
    for (OldLayout l : {OldLayout{".pom", 10, 5}, OldLayout{".pm1", 15, 7}}) {
        SCOPED_TRACE(l.ext);
        TaskFixture f = sheet(l.rows);
        std::string name = std::string("DailyTask_2009-11-30") + l.ext;
        filesToOpen.push_back(put("old/" + name, f.bytes()));
        // The log outlives the round, and the line left by the .pom file would spoil the check for
        // .pm1.
        a().log.lines.clear();
        command(CmdOpen);
        // The distance the lower part moves: 12 - 5 = 7 for .pom and 12 - 7 = 5 for .pm1.
        int shift = 12 - l.heading;
        for (int r = 0; r < 25; ++r) {
            // Finds the old row that now stands in row r, or -1 for none. For .pom, rows 0 to 4
            // stay, 5 to 11 are blank, 12 to 16 hold old rows 5 to 9 and the rest is blank. For
            // .pm1, rows 12 to 19 hold old rows 7 to 14.
            int old = r < l.heading ? r : (r >= 12 && r - shift < l.rows ? r - shift : -1);
            EXPECT_EQ(todoLine(r), old < 0 ? "" : "Row " + std::to_string(old)) << "row " << r;
        }
        EXPECT_EQ(stored(1), "x'");
        // The last old row ends up at 9 + 7 = 16 for .pom and at 14 + 5 = 19 for .pm1.
        EXPECT_EQ(stored(l.rows - 1 + shift), "X-");
        EXPECT_EQ(a().tally.abandonedCount, 5);
        EXPECT_EQ(logged("Opening old .pom file"), std::string(l.ext) == ".pom");

        command(CmdSave);
        // The save keeps the date in the name but changes the extension to .pm2 and uses the
        // folder of the current month, not that of 2009.
        std::string saved = readAll(path("dailytask/2026/12/DailyTask_2009-11-30.pm2"));
        EXPECT_EQ(saved.size(), 1766u);
        EXPECT_EQ(a().sheetFileTitle, "DailyTask_2009-11-30.pm2");
        // Row 16 is old row 9 for .pom and old row 11 for .pm1. Five characters are compared, so
        // "Row 11" shows as "Row 1".
        EXPECT_EQ(unscrambledText(saved.substr(0, 1500)).substr(16 * 60, 5), l.rows == 10 ? "Row 9" : "Row 1");
    }
}

// Text that a short old file does not hold stays empty, not noise.
TEST_F(StorageOpenTest, TruncatedOldFileKeepsOnlyWhatItHolds) {
    makeWorkFolders();
    startProgram();
    // 130 bytes are two rows of 60 and 10 bytes of the third. Ten rows of text need 600, so the
    // cut comes long before the marks.
    filesToOpen.push_back(put("old/DailyTask_2009-1-2.pom", sheet(10).bytes().substr(0, 130)));
    command(CmdOpen);
    EXPECT_EQ(todoLine(0), "Row 0");
    EXPECT_EQ(todoLine(1), "Row 1");
    EXPECT_EQ(todoLine(2), "Row 2");  // its first 10 bytes
    for (int r = 3; r < 25; ++r) EXPECT_EQ(todoLine(r), "") << r;
    for (int r = 0; r < 25; ++r) EXPECT_EQ(stored(r), "") << r;
}

// Only the file's own name tells an old layout; a folder name never does.
TEST_F(StorageOpenTest, FolderNamedLikeAnOldLayoutDoesNotChooseIt) {
    makeWorkFolders();
    startProgram();
    filesToOpen.push_back(put("my.pom.files/DailyTask_2026-12-1.pm2", sheet(25).bytes()));
    command(CmdOpen);
    // Read as a .pom sheet, rows 7 and 20 would both be blank, so these two checks tell the
    // layouts apart.
    EXPECT_EQ(todoLine(20), "Row 20");
    EXPECT_EQ(todoLine(7), "Row 7");
    EXPECT_FALSE(logged("Opening old .pom file"));
}

TEST_F(StorageOpenTest, CancelledOrUnreadableOpenLeavesTheSheetAsItWas) {
    makeWorkFolders();
    startProgram();
    type("Keep");
    // Gives the sheet a file and a title, so it can be seen later that the failed open did not
    // take them away. The text typed next makes it modified again.
    command(CmdSave);
    type(" me");
    // One refusal to save for each of the two commands. The empty path queued below stands for a
    // cancelled chooser, and the second path is a folder.
    answers = {plat::IdNo, plat::IdNo};
    filesToOpen = {"", path("dailytask")};
    command(CmdOpen);
    EXPECT_TRUE(logged("Open File Cancel"));
    command(CmdOpen);
    ASSERT_EQ(boxes.size(), 3u);  // two save prompts and the error
    EXPECT_EQ(boxes[0].text, "To-do Sheet was modified.\nSave your changes?");
    EXPECT_EQ(boxes[2].text, "Error opening Daily-Task file\n\n" + path("dailytask") +
                                 "\n(Is a directory)\n\nKlemmora leaves this file as it is and does not save over it "
                                 "until it is started again.");
    EXPECT_EQ(boxes[2].caption, "Error");
    EXPECT_EQ(boxes[2].flags & plat::MbIconMask, plat::MbIconError);
    EXPECT_EQ(todoLine(0), "Keep me");
    // Nothing was loaded, so the sheet keeps its file and stays unsaved.
    EXPECT_TRUE(a().sheetModified);
    EXPECT_EQ(a().sheetFileTitle, "DailyTask_2026-12-13.pm2");
}

// Open, Import and New do not throw away a sheet whose save just failed.
TEST_F(StorageOpenTest, FailedSaveAtThePromptKeepsTheSheet) {
    makeWorkFolders();
    // Blocks today's file, so that the save asked for at the prompt is bound to fail.
    fs::create_directories(path("dailytask/2026/12/DailyTask_2026-12-13.pm2"));
    startProgram();
    ASSERT_EQ(boxes.size(), 1u);  // the folder in the file's place is named
    type("Precious");
    for (int id : {CmdOpen, CmdImport, CmdNewList}) {
        boxes.clear();
        answers = {plat::IdYes};
        // Queued but not meant to be used: the command has to stop before it shows the chooser.
        filesToOpen = {put("other/DailyTask_2026-12-1.pm2", sheet(25).bytes())};
        command(id);
        // Makes sure that the second box exists before it is read; the exact number is checked
        // after it.
        ASSERT_GE(boxes.size(), 2u) << id;
        EXPECT_EQ(boxes[1].text.rfind("Error Saving To-do Sheet\n\n", 0), 0u) << boxes[1].text;
        EXPECT_EQ(boxes.size(), 2u) << id;
        EXPECT_TRUE(fileDialogs.empty()) << id;
        EXPECT_EQ(todoLine(0), "Precious") << id;
        EXPECT_TRUE(a().sheetModified) << id;
    }
}

TEST_F(StorageOpenTest, ImportKeepsDoneTasksAndBringsNoMarks) {
    makeWorkFolders();
    startProgram();
    TaskFixture f = sheet(25);
    // A done task, which a new day would leave out. Import has to bring its text all the same.
    f.marks[0] = "xxv";
    filesToOpen.push_back(put("archive/DailyTask_2026-12-10.pm2", f.bytes()));
    command(CmdImport);
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0].title, "Import Task Descriptions");
    EXPECT_EQ(todoLine(0), "Row 0");
    EXPECT_EQ(todoLine(24), "Row 24");
    for (int r = 0; r < 25; ++r) {
        EXPECT_EQ(stored(r), "") << r;
        EXPECT_EQ(live(r), "") << r;
    }
    EXPECT_EQ(a().tally.abandonedCount, 0);
    EXPECT_EQ(a().tally.pomodoroCount, 0);
    // The imported texts do not tie the sheet to the archive file. It has no title, and the next
    // save goes to today's file.
    EXPECT_EQ(a().sheetFileTitle, "");
    EXPECT_TRUE(a().sheetModified);

    command(CmdSave);
    EXPECT_TRUE(fs::exists(path("dailytask/2026/12/DailyTask_2026-12-13.pm2")));
}

TEST_F(StorageOpenTest, ImportOverAModifiedSheetAsksTwice) {
    makeWorkFolders();
    startProgram();
    type("Mine");
    filesToOpen.push_back(put("archive/DailyTask_2026-12-10.pm2", sheet(25).bytes()));
    // The first answer declines to save, the second declines to erase the sheet.
    answers = {plat::IdNo, plat::IdNo};
    command(CmdImport);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Importing task descriptions\nwill erase the To-do Sheet\n\nContinue?");
    EXPECT_EQ(boxes[1].caption, "Klemmora - v1.5.1");
    EXPECT_EQ(boxes[1].flags, plat::MbYesNo | plat::MbIconInformation);
    EXPECT_FALSE(boxes[1].owned);
    EXPECT_TRUE(fileDialogs.empty());
    EXPECT_EQ(todoLine(0), "Mine");

    // The path queued at the top is still waiting, because the chooser did not open the first
    // time.
    answers = {plat::IdNo, plat::IdYes};
    command(CmdImport);
    EXPECT_EQ(todoLine(0), "Row 0");
}

// The marks replay on the To-do Sheet, so Open and Import show it first.
TEST_F(StorageOpenTest, OpenAndImportFromOtherPagesShowTheTodoSheet) {
    makeWorkFolders();
    startProgram();
    std::string file = put("archive/DailyTask_2026-12-10.pm2", sheet(25).bytes());
    for (int page : {PageInventory, PageStats}) {
        showPage(a(), page);
        filesToOpen.push_back(file);
        command(CmdOpen);
        EXPECT_EQ(a().view.currentPage, PageTodo) << page;
        EXPECT_EQ(live(1), "x'") << page;
        EXPECT_TRUE(boxes.empty()) << page;

        showPage(a(), page);
        filesToOpen.push_back(file);
        command(CmdImport);
        EXPECT_EQ(a().view.currentPage, PageTodo) << page;
        // Typing must go to the to-do rows again, not to those of the page shown before.
        EXPECT_EQ(a().view.edited, &a().todo.lines);
        EXPECT_EQ(todoLine(3), "Row 3");
        // Import leaves the sheet modified. Without this reset the Open of the next round would
        // ask whether to save, and the check for no boxes would fail.
        a().sheetModified = false;
    }
}

TEST_F(StorageOpenTest, NewListEmptiesTheSheetAndKeepsTheModifiedFlag) {
    makeWorkFolders();
    startProgram();
    filesToOpen.push_back(put("archive/DailyTask_2026-12-10.pm2", sheet(25).bytes()));
    command(CmdOpen);
    // New is called from another page, so it must bring the to-do sheet to the front and empty
    // that one.
    showPage(a(), PageInventory);
    command(CmdNewList);
    EXPECT_EQ(a().view.currentPage, PageTodo);
    for (int r = 0; r < 25; ++r) {
        EXPECT_EQ(todoLine(r), "") << r;
        EXPECT_EQ(live(r), "") << r;
    }
    EXPECT_EQ(a().tally.abandonedCount, 0);
    EXPECT_EQ(a().sheetFileTitle, "");
    // The opened sheet was unmodified and emptying it does not change that, so no question about
    // saving follows.
    EXPECT_FALSE(a().sheetModified);
    EXPECT_TRUE(boxes.empty());
}
