// SPDX-License-Identifier: GPL-3.0-or-later
// The day's counters that have no mark of their own (abandoned Pomodoros,
// the day-used flag) live in the daily-task file like the marks. A sheet
// that was saved, then only gained such a count, must still be offered for
// saving at exit, or the count is gone at the next start while the month
// file, always written at exit, still holds it.
#include <cstring>

#include "app/core/dispatch.h"
#include "tests/harness.h"

namespace {
constexpr int RunsOut = -1;  // the Pomodoro is not stopped; its end is answered
constexpr int NoAnswer = 0;  // no box to answer

struct CountCase {
    const char* name;
    int stopAfterTicks;  // or RunsOut
    int answer;          // to the box at the Pomodoro's end
    int abandoned;       // the day's count of abandoned Pomodoros afterwards
};
// The case's name, not its bytes, in the test list and in failures.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class CountsSurviveRestartTest : public KlemmoraTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountsSurviveRestartTest, AbandonedAndDayUsedComeBackAfterRestart) {
    const CountCase& c = GetParam();
    makeWorkFolders();
    startProgram();
    a().settings.pomtimerminutes = 1;
    type("Write report");
    ctrl('s');
    ASSERT_FALSE(a().sheetModified);
    key(plat::VkF5);
    int ticks = c.stopAfterTicks < 0 ? 60 : c.stopAfterTicks;
    if (c.stopAfterTicks < 0) answers.push_back(c.answer);
    for (int i = 0; i < ticks; ++i) dispatch(a(), {plat::EventKind::Timer, TimerCountdown});
    if (c.stopAfterTicks >= 0) key(plat::VkF6);
    ASSERT_FALSE(a().timer.running);
    EXPECT_TRUE(a().sheetModified);

    boxes.clear();
    answers.push_back(plat::IdYes);
    restartProgram();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].text, "To-do Sheet was modified.\nSave your changes?");
    EXPECT_EQ(a().tally.abandonedCount, c.abandoned);
    EXPECT_EQ(a().tally.dayUsed, 1);
    EXPECT_EQ(std::memcmp(&a().month.day[12], &a().tally, sizeof(DayTally)), 0);
}

INSTANTIATE_TEST_SUITE_P(Endings, CountsSurviveRestartTest,
                         ::testing::Values(CountCase{.name = "StoppedWithF6", .stopAfterTicks = 20,
                                                     .answer = NoAnswer, .abandoned = 1},
                                           CountCase{.name = "AnsweredNo", .stopAfterTicks = RunsOut,
                                                     .answer = plat::IdNo, .abandoned = 1},
                                           CountCase{.name = "AnsweredCancel", .stopAfterTicks = RunsOut,
                                                     .answer = plat::IdCancel, .abandoned = 0}),
                         [](const auto& info) { return std::string(info.param.name); });
