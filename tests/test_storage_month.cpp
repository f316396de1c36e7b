// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/fsuid.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "app/files/month_stats.h"
#include "tests/harness.h"
#include "tests/storage_fixtures.h"

namespace fs = std::filesystem;

// Checks the month's statistics file: 31 daily records of 16 bytes, 496 in total, scrambled as one
// block. The data is read in two steps, a begin and a finish, and written by a save that also runs
// when the program closes. Some tests go through start and restart, others call these steps
// directly after setting the path themselves. Most compare the complete memory of the record with
// the file, so a single misplaced byte is enough to fail them.
class StorageMonthTest : public KlemmoraTest {
protected:
    std::string monthFile() const { return path("stats/2026-12.ats"); }
    // The record's raw memory, which is also what the file holds once unscrambled.
    static std::string bytesOf(const MonthStats& m) { return std::string(reinterpret_cast<const char*>(&m), sizeof m); }
    static MonthStats sample() {
        MonthStats m;
        for (int d = 0; d < 31; ++d) {
            // Fills days 0, 3, 6 up to 30 and leaves the others at zero, so a shift by one record
            // is visible. Index 12, the 13th, is among the filled ones, with 14 pomodoros.
            if (d % 3) continue;
            m.day[d].dayUsed = 1;
            m.day[d].pomodoroCount = static_cast<std::uint8_t>(d + 2);
            m.day[d].abandonedCount = static_cast<std::uint8_t>(d % 4);
            m.day[d].internalCount = 3;
            m.day[d].doneCount = 1;
            m.day[d].externalCount = 2;
        }
        return m;
    }
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> t;
        for (const auto& b : boxes) t.push_back(b.text);
        return t;
    }
};

TEST_F(StorageMonthTest, FileNameHasNoLeadingZerosAndNoTrailingBlank) {
    EXPECT_EQ(monthStatsFileName("/w", 2010, 5), "/w/stats/2010-5.ats");
}

TEST_F(StorageMonthTest, SavedAtExitAndReadBeforeTheWindowIsShown) {
    makeWorkFolders();
    startProgram();
    a().month = sample();
    // Closing the old program writes the file and the new one reads it, so this one call exercises
    // both directions.
    restartProgram();
    std::string file = readAll(monthFile());
    ASSERT_EQ(file.size(), 496u);
    EXPECT_EQ(unscrambledText(file), bytesOf(sample()));
    EXPECT_EQ(bytesOf(a().month), bytesOf(sample()));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(StorageMonthTest, EmptyShortAndLongFiles) {
    makeWorkFolders();
    std::string full = scrambledText(bytesOf(sample()));
    // Lengths of nothing, one byte, the middle of a record, one byte short and 104 bytes too many.
    for (std::size_t n : {0u, 1u, 40u, 495u, 600u}) {
        SCOPED_TRACE(n);
        writeBytes(monthFile(), n <= full.size() ? full.substr(0, n) : full + std::string(n - full.size(), 'q'));
        app = std::make_unique<App>();
        a().monthStatsPath = monthFile();
        // The read is split in two; the record is looked at only after the finish.
        beginMonthStatsRead(a());
        finishMonthStatsRead(a());
        // What the file held, followed by zeros. With 40 bytes the first two days are whole and
        // the third has 8 of its 16 bytes; with 600 the surplus is dropped.
        std::string expect = bytesOf(sample()).substr(0, std::min<std::size_t>(n, 496));
        expect.resize(496, '\0');
        EXPECT_EQ(bytesOf(a().month), expect);
        EXPECT_TRUE(saveMonthStats(a()));
        // Whatever the length was before, the save writes a complete record of 496 bytes.
        EXPECT_EQ(unscrambledText(readAll(monthFile())), expect);
    }
    EXPECT_TRUE(boxes.empty());
}

// The set-up makes "stats"; when it is missing the save at exit makes it.
TEST_F(StorageMonthTest, NoStatsFolderStartsAtZeroAndIsMadeAtExit) {
    // With "dailytask" made and "stats" not, only the statistics folder is missing.
    fs::create_directories(path("dailytask"));
    startProgram();
    EXPECT_EQ(bytesOf(a().month), std::string(496, '\0'));
    restartProgram();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(readAll(monthFile()).size(), 496u);
}

// Something is there that could not be read: it is named at start and never
// replaced by zeros.
TEST_F(StorageMonthTest, UnreadableFileIsNotOverwritten) {
    makeWorkFolders();
    fs::create_directories(monthFile());
    startProgram();
    ASSERT_EQ(boxes.size(), 1u);
    // rfind with position 0 tests whether the text starts with this string; it gives 0 if so.
    EXPECT_EQ(boxes[0].text.rfind("This file could not be read:\n\n" + monthFile() + "\n(Is a directory)", 0), 0u)
        << boxes[0].text;
    restartProgram();
    // The first box is still there from the start and the second comes from the save at exit. More
    // are allowed, since the program that starts afterwards meets the same folder.
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text.rfind("Error Saving Month Stats data!\n\n" + monthFile() + "\nwas not written", 0), 0u)
        << boxes[1].text;
    EXPECT_TRUE(fs::is_directory(monthFile()));
}

// A read that never finished is done at exit; only today's record comes
// from memory, every other day from the file.
TEST_F(StorageMonthTest, SaveAfterAnUnfinishedReadKeepsTheOtherDays) {
    makeWorkFolders();
    writeBytes(monthFile(), scrambledText(bytesOf(sample())));
    a().workDir = work;
    // Days are counted from 0, so the 13th is index 12.
    a().todayIndex = 12;
    a().monthStatsPath = monthFile();
    // Deliberately not followed by the finish, so the save has to complete the read itself.
    beginMonthStatsRead(a());
    a().month.day[12].pomodoroCount = 77;
    EXPECT_TRUE(saveMonthStats(a()));
    MonthStats expect = sample();
    // Today's record is taken from memory as a whole, not merged. The sample's 14 pomodoros and
    // its other counts for that day must vanish before 77 is set.
    expect.day[12] = DayTally{};
    expect.day[12].pomodoroCount = 77;
    EXPECT_EQ(unscrambledText(readAll(monthFile())), bytesOf(expect));
}

// A stats folder the user may not write into: the file cannot be created.
// The superuser may write anywhere, so the save runs with an ordinary
// user's file rights then.
TEST_F(StorageMonthTest, AFileThatCannotBeCreatedInTheStatsFolderIsAnOpeningError) {
    makeWorkFolders();
    startProgram();
    a().month.day[12].pomodoroCount = 9;
    // Lets the ordinary user pass through the test's root folder; otherwise that would refuse
    // access before "stats" does.
    fs::permissions(root, fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(path("stats"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    bool saved = true;
    if (geteuid() == 0) {
        int was = setfsuid(65534);
        // setfsuid reports no error; it returns the previous id. Calling it a second time gives
        // the id now in force, which tells whether the first call worked.
        ASSERT_EQ(setfsuid(65534), 65534) << "cannot take an ordinary user's rights";
        saved = saveMonthStats(a());
        // Restored before the checks below, which read the folder with the original rights again.
        setfsuid(was);
    } else {
        saved = saveMonthStats(a());
    }
    EXPECT_FALSE(saved);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.substr(0, boxes[0].text.find('\n')), "Error Opening Month Stats File!");
    EXPECT_NE(boxes[0].text.find(monthFile()), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].flags & plat::MbIconMask, plat::MbIconWarning);
    // Neither the file nor a temporary was left behind.
    EXPECT_TRUE(folderEntries(path("stats")).empty());
    fs::permissions(path("stats"), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(StorageMonthTest, WriteFailingPartWayKeepsTheOldFile) {
    makeWorkFolders();
    std::string old = scrambledText(bytesOf(sample()));
    writeBytes(monthFile(), old);
    startProgram();
    a().month.day[12].pomodoroCount = 9;
    bool saved = true;
    {
        // The record needs 496 bytes, so a limit of 100 stops the write part-way. The limit
        // belongs to this block and is gone before the old file is checked.
        FileSizeLimit limit(100);
        saved = saveMonthStats(a());
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Error Saving Month Stats data!\n\n" + monthFile() + "\n(File too large)"});
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(readAll(monthFile()), old);
    // One name alone in the folder means that the unfinished write cleaned up after itself.
    EXPECT_EQ(folderEntries(path("stats")), std::vector<std::string>{"2026-12.ats"});
}
