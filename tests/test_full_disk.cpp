// SPDX-License-Identifier: GPL-3.0-or-later
// Saving onto a disk that is really full: the working directory is a
// 64 KiB memory file system filled to the last block, so every write of a
// data file ends with "No space left on device". The old files must stay
// as they were, byte for byte, each save must say that it failed, and
// nothing that was not saved may be given up: the sheet stays modified
// and the program stays open at exit until the save succeeds.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/dispatch.h"
#include "app/files/month_stats.h"
#include "platform/files.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "tests/harness.h"
#include "tests/storage_fixtures.h"

namespace fs = std::filesystem;

class FullDiskTest : public KlemmoraTest {
protected:
    bool mounted = false;

    void SetUp() override {
        KlemmoraTest::SetUp();
        // A real small file system needs the right to mount (CI runs as root).
        // Without it there is no honest full disk to offer: the write
        // failures themselves are also covered by the storage tests' file
        // size limit, which needs no rights.
        if (mount("tmpfs", work.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
            GTEST_SKIP() << "cannot mount a small file system here (" << std::strerror(errno)
                         << "); run as root to test a really full disk";
        mounted = true;
        plat::setCurrentDir(work);  // the mount hides the folder the process stood in
    }
    void TearDown() override {
        if (mounted) {
            plat::setCurrentDir("/tmp");
            umount2(work.c_str(), MNT_DETACH);
        }
        KlemmoraTest::TearDown();
    }

    std::string dailyFile() const { return path("dailytask/2026/12/DailyTask_2026-12-13.pm2"); }
    std::string inventoryFile() const { return path("InvList.txt"); }
    std::string monthFile() const { return path("stats/2026-12.ats"); }
    // Each save's message names its file and the cause.
    std::string sheetError() const { return "Error Saving To-do Sheet\n\n" + dailyFile() + "\n(No space left on device)"; }
    std::string inventoryError() const {
        return "Error Saving Inventory-List\n\n" + inventoryFile() + "\n(No space left on device)";
    }
    std::string monthError() const {
        return "Error Saving Month Stats data!\n\n" + monthFile() + "\n(No space left on device)";
    }

    // Takes every free block of the file system.
    void fillDisk() {
        int fd = ::open(path("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        std::vector<char> block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        int err = errno;
        ::close(fd);
        ASSERT_EQ(err, ENOSPC);
        ASSERT_EQ(freeBlocks(), 0u);
    }
    void freeDisk() { fs::remove(path("filler")); }
    unsigned long freeBlocks() {
        struct statvfs st {};
        statvfs(work.c_str(), &st);
        return st.f_bfree;
    }
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> t;
        for (const auto& b : boxes) t.push_back(b.text);
        return t;
    }
    bool logged(const std::string& line) {
        for (const auto& l : a().log.lines)
            if (l == line) return true;
        return false;
    }

    // A saved day with a task, a mark, an inventory line and a month file.
    void savedDay() {
        makeWorkFolders();
        startProgram();
        type("Write report");
        ctrl('t');
        lclick(594, 14);  // the Activity Inventory
        type("Backlog item");
        lclick(574, 14);  // back to the To-do Sheet
        ctrl('s');
        ASSERT_FALSE(a().sheetModified);
        restartProgram();  // the exit writes the month file
        ASSERT_TRUE(boxes.empty());
    }
    // Changes that every one of the three files would take.
    void changeEverything() {
        ctrl('t');
        lclick(594, 14);
        key(plat::VkEnd);
        type(" more");
        lclick(574, 14);
        ASSERT_TRUE(a().sheetModified);
    }
};

TEST_F(FullDiskTest, SavesFailWithTheirMessagesAndTheOldFilesStayByteForByte) {
    savedDay();
    std::string daily = readAll(dailyFile()), inventory = readAll(inventoryFile()), month = readAll(monthFile());
    ASSERT_EQ(daily.size(), 1766u);
    ASSERT_EQ(inventory.size(), 1500u);
    ASSERT_EQ(month.size(), 496u);
    changeEverything();
    fillDisk();

    ctrl('s');
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{sheetError(), inventoryError()}));
    EXPECT_TRUE(a().sheetModified);
    EXPECT_TRUE(logged("CreateFile last error 28: No space left on device"));
    EXPECT_FALSE(saveMonthStats(a()));
    EXPECT_EQ(boxes.back().text, monthError());
    EXPECT_EQ(boxes.back().caption, "Error");
    EXPECT_EQ(boxes.back().flags, plat::MbIconWarning);

    EXPECT_EQ(readAll(dailyFile()), daily);
    EXPECT_EQ(readAll(inventoryFile()), inventory);
    EXPECT_EQ(readAll(monthFile()), month);
    // The failed saves left no temporary file behind, and took no space.
    EXPECT_EQ(folderEntries(path("dailytask/2026/12")), std::vector<std::string>{"DailyTask_2026-12-13.pm2"});
    EXPECT_EQ(folderEntries(path("stats")), std::vector<std::string>{"2026-12.ats"});
    EXPECT_EQ(folderEntries(work), (std::vector<std::string>{"InvList.txt", "dailytask", "filler", "stats"}));
    EXPECT_EQ(freeBlocks(), 0u);
    bool intact = readAll(dailyFile()) == daily && readAll(inventoryFile()) == inventory && readAll(monthFile()) == month;
    std::printf("full disk (64 KiB memory file system, %lu blocks free): messages:", freeBlocks());
    for (const auto& t : boxTexts()) std::printf(" \"%s\"", t.c_str());
    std::printf("; old files byte for byte: %s; sheet still modified: %s\n", intact ? "yes" : "NO",
                a().sheetModified ? "yes" : "NO");

    // With room again the same sheet saves, and a restart brings it all back.
    freeDisk();
    boxes.clear();
    ctrl('s');
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(a().sheetModified);
    restartProgram();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(a().todo.scores.count[0], 2);
    EXPECT_EQ(a().tally.pomodoroCount, 2);
    EXPECT_EQ(todoLine(0), "Write report");
    EXPECT_EQ(std::string(a().inv.lines.lineText[0]), "Backlog item more");
    EXPECT_EQ(a().month.day[12].pomodoroCount, 2);
}

// Exit asks to save the modified sheet; when that save fails on the full
// disk, closing would throw the sheet away, so the program stays open.
TEST_F(FullDiskTest, ExitWithAFailedSaveKeepsTheProgramOpenUntilTheSaveSucceeds) {
    savedDay();
    std::string daily = readAll(dailyFile()), month = readAll(monthFile());
    changeEverything();
    fillDisk();

    answers.push_back(plat::IdYes);
    command(CmdExit);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{
                              "To-do Sheet was modified.\nSave your changes?", sheetError(), inventoryError(),
                              "The To-do Sheet was not saved, so Klemmora stays open.\nSee the message before this one "
                              "for the reason, then close it again,\nor answer No to close without saving."}));
    EXPECT_FALSE(a().destroyed);
    EXPECT_TRUE(plat::mainWindowExists());
    EXPECT_TRUE(a().sheetModified);
    EXPECT_EQ(readAll(dailyFile()), daily);
    EXPECT_EQ(readAll(monthFile()), month);

    // The program goes on as before: a mark still counts.
    ctrl('t');
    EXPECT_EQ(a().tally.pomodoroCount, 3);

    freeDisk();
    boxes.clear();
    answers.push_back(plat::IdYes);
    dispatch(a(), {plat::EventKind::Close});
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"To-do Sheet was modified.\nSave your changes?"});
    EXPECT_TRUE(a().destroyed);
    restartProgram();
    EXPECT_EQ(a().tally.pomodoroCount, 3);
    EXPECT_EQ(a().month.day[12].pomodoroCount, 3);
    EXPECT_EQ(std::string(a().inv.lines.lineText[0]), "Backlog item more");
}

// Answering No at exit gives the changes up on purpose: the program closes
// even with a full disk (the month file cannot be written and says so).
TEST_F(FullDiskTest, ExitAnsweredNoClosesAnyway) {
    savedDay();
    std::string daily = readAll(dailyFile()), month = readAll(monthFile());
    changeEverything();
    fillDisk();
    answers.push_back(plat::IdNo);
    command(CmdExit);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"To-do Sheet was modified.\nSave your changes?", monthError()}));
    EXPECT_TRUE(a().destroyed);
    EXPECT_EQ(readAll(dailyFile()), daily);
    EXPECT_EQ(readAll(monthFile()), month);
}
