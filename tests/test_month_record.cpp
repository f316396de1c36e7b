// SPDX-License-Identifier: GPL-3.0-or-later
// Today's month record counts what was done today, whichever sheets it was
// done on: New To-do List, Import and Open of today's file keep the counts of
// the sheet they replace, and a start-up the same day neither lets a stale
// stored record hide the marks on today's sheet nor lets the sheet hide a
// larger stored count.
#include <cstring>
#include <filesystem>

#include "app/core/dispatch.h"
#include "cycle/month_record.h"
#include "tests/harness.h"
#include "tests/storage_fixtures.h"

namespace fs = std::filesystem;

namespace {

const char* const TodayFile = "dailytask/2026/12/DailyTask_2026-12-13.pm2";
const char* const MonthFile = "stats/2026-12.ats";

struct Counts {
    int pomodoros, internal, done;
};

struct ReplaceCase {
    const char* name;
    int command;
    std::deque<int> answers;  // to the boxes the command asks
    bool savedFirst;          // one Pomodoro saved in today's file before the rest
};
// The case's name, not its bytes, in the test list and in failures.
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

struct RestartCase {
    const char* name;
    std::string sheetMarks;  // on the one task of today's file
    Counts stored;           // today's record in the month file
    Counts expected;
};
void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

DayTally storedRecord(const std::string& monthFile) {
    DayTally t;
    std::string plain = unscrambledText(readAll(monthFile));
    if (plain.size() >= 13 * 16) std::memcpy(&t, plain.data() + 12 * 16, sizeof t);
    return t;
}

}  // namespace

class MonthRecordTest : public KlemmoraTest {
protected:
    const DayTally& today() { return a().month.day[12]; }
    void expectCounts(const DayTally& t, Counts c, const char* where) {
        EXPECT_EQ(t.pomodoroCount, c.pomodoros) << where;
        EXPECT_EQ(t.internalCount, c.internal) << where;
        EXPECT_EQ(t.doneCount, c.done) << where;
    }
};

class ReplaceSheetTest : public MonthRecordTest, public ::testing::WithParamInterface<ReplaceCase> {};

// Two Pomodoros and an interruption, then the sheet is replaced without
// saving: the day still has them, and the new sheet's marks add to them.
TEST_P(ReplaceSheetTest, CountsOfTheReplacedSheetStay) {
    const ReplaceCase& c = GetParam();
    makeWorkFolders();
    TaskFixture other;
    other.text = {"Imported task"};
    writeBytes(path("dailytask/2026/12/DailyTask_2026-12-12.pm2"), other.bytes());
    startProgram();
    type("Write the report");
    ctrl('t');
    if (c.savedFirst) ctrl('s');
    ctrl('t');
    ctrl('i');
    expectCounts(today(), {2, 1, 0}, "before");

    answers = c.answers;
    filesToOpen = {c.command == CmdImport ? path("dailytask/2026/12/DailyTask_2026-12-12.pm2") : path(TodayFile)};
    command(c.command);
    expectCounts(today(), {2, 1, 0}, "after the sheet was replaced");
    EXPECT_EQ(today().dayUsed, 1);

    // The new sheet's marks add to the day; a removed one is taken off again.
    lclick(100, 60 + 31 * 1 + 10);
    type("Next task");
    ctrl('t');
    ctrl('t');
    command(CmdCancelScore);
    expectCounts(today(), {3, 1, 0}, "after a mark on the new sheet");

    answers = {plat::IdNo};
    command(CmdExit);
    ASSERT_TRUE(a().destroyed);
    expectCounts(storedRecord(path(MonthFile)), {3, 1, 0}, "in the month file");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ReplaceSheetTest,
    ::testing::Values(ReplaceCase{"NewList", CmdNewList, {plat::IdNo}, false},
                      ReplaceCase{"Import", CmdImport, {plat::IdNo, plat::IdYes}, false},
                      ReplaceCase{"OpenTodaysFileAgain", CmdOpen, {plat::IdNo}, true}),
    [](const auto& info) { return std::string(info.param.name); });

class RestartSameDayTest : public MonthRecordTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(RestartSameDayTest, EachCountIsTheLargerOfRecordAndSheet) {
    const RestartCase& c = GetParam();
    makeWorkFolders();
    TaskFixture sheet;
    sheet.text = {"Write the report"};
    sheet.marks = {c.sheetMarks};
    sheet.tally[0] = 1;
    writeBytes(path(TodayFile), sheet.bytes());
    std::string month(496, '\0');
    month[12 * 16 + 0] = 1;
    month[12 * 16 + 1] = static_cast<char>(c.stored.pomodoros);
    month[12 * 16 + 3] = static_cast<char>(c.stored.internal);
    month[12 * 16 + 4] = static_cast<char>(c.stored.done);
    month[11 * 16 + 1] = 6;  // yesterday
    writeBytes(path(MonthFile), scrambledText(month));

    startProgram();
    expectCounts(today(), c.expected, "at start");
    EXPECT_EQ(a().month.day[11].pomodoroCount, 6);

    // One more Pomodoro today adds to what the day already had.
    lclick(100, 60 + 31 * 2 + 10);
    type("Another task");
    ctrl('t');
    Counts more = c.expected;
    ++more.pomodoros;
    expectCounts(today(), more, "after one more");

    answers = {plat::IdYes};
    restartProgram();
    expectCounts(today(), more, "after a restart");
    expectCounts(storedRecord(path(MonthFile)), more, "in the month file");
}

INSTANTIATE_TEST_SUITE_P(
    Records, RestartSameDayTest,
    ::testing::Values(
        // The run that made the marks ended before the month file was written.
        RestartCase{"StaleRecordBelowTheSheet", "xxx", {0, 0, 0}, {3, 0, 0}},
        // A sheet replaced earlier today counted more than today's file shows.
        RestartCase{"RecordAboveTheSheet", "x", {3, 2, 0}, {3, 2, 0}},
        RestartCase{"LargerOfTheTwoCountByCount", "xx'v", {1, 4, 0}, {2, 4, 1}},
        RestartCase{"SameCounts", "xx'", {2, 1, 0}, {2, 1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The two sides of today's record: the base of replaced sheets plus the open
// sheet's own counts, with counters that stay full at 255 and never go below
// zero, and the day-used flag of either side.
TEST(MonthRecordArithmetic, SumAndWhatLiesBeyondTheSheet) {
    struct Case {
        const char* name;
        std::uint8_t recordUsed, recordPomodoros, ownUsed, ownPomodoros;
        std::uint8_t beyondUsed, beyondPomodoros, sumUsed, sumPomodoros;
    };
    const Case cases[] = {
        {"record above the sheet", 1, 5, 1, 2, 1, 3, 1, 5},
        {"sheet above the record", 0, 2, 1, 5, 0, 0, 1, 5},
        {"a full counter stays full", 1, 255, 0, 10, 1, 245, 1, 255},
        {"an empty day", 0, 0, 0, 0, 0, 0, 0, 0},
        {"only the sheet used the day", 0, 0, 1, 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DayTally record, own;
        record.dayUsed = c.recordUsed;
        record.pomodoroCount = c.recordPomodoros;
        record.reserved[9] = 7;  // the last counter byte is summed like the others
        own.dayUsed = c.ownUsed;
        own.pomodoroCount = c.ownPomodoros;
        const DayTally base = beyondSheet(record, own);
        EXPECT_EQ(base.dayUsed, c.beyondUsed);
        EXPECT_EQ(base.pomodoroCount, c.beyondPomodoros);
        EXPECT_EQ(base.reserved[9], 7);
        const DayTally sum = sumOf(base, own);
        EXPECT_EQ(sum.dayUsed, c.sumUsed);
        EXPECT_EQ(sum.pomodoroCount, c.sumPomodoros);
        EXPECT_EQ(sum.reserved[9], 7);
    }
    DayTally full, one;
    full.internalCount = 250;
    one.internalCount = 9;
    EXPECT_EQ(sumOf(full, one).internalCount, 255);
}
