// SPDX-License-Identifier: GPL-3.0-or-later
// The month statistics page, checked on the real pixels of page 2.
#include <cstdint>

#include "app/core/dispatch.h"
#include "app/view/render.h"
#include "platform/surface.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "tests/harness.h"

namespace {

constexpr std::uint32_t Yellow = 0xF0F000, Green = 0x006400, Red = 0xBE1414, Salmon = 0xF0826E,
                        Grey = 0xBEBEBE, DottedRed = 0x5A1414;

class StatsTest : public KlemmoraTest {
protected:
    void SetUp() override {
        KlemmoraTest::SetUp();
        makeWorkFolders();
    }
    DayTally& day(int d) { return a().month.day[d - 1]; }
    void record(int d, int completed, int abandoned, int internal = 0, int external = 0) {
        DayTally& t = day(d);
        t.dayUsed = 1;
        t.pomodoroCount = static_cast<std::uint8_t>(completed);
        t.abandonedCount = static_cast<std::uint8_t>(abandoned);
        t.internalCount = static_cast<std::uint8_t>(internal);
        t.externalCount = static_cast<std::uint8_t>(external);
    }
    std::uint32_t px(int x, int y, SurfaceRole r = FocusedPage) { return plat::pixelAt(surf(a(), PageStats, r), x, y); }
    // Both composed pictures carry every line.
    void expectBoth(int x, int y, std::uint32_t colour) {
        EXPECT_EQ(px(x, y), colour) << "focused at " << x << "," << y;
        EXPECT_EQ(px(x, y, DimmedPage), colour) << "dimmed at " << x << "," << y;
    }
    bool changed(int x, int y) { return px(x, y) != px(x, y, FocusedSkin); }
    int countChanged(plat::Rect r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += changed(x, y);
        return n;
    }
    int countColour(plat::Rect r, std::uint32_t colour) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += px(x, y) == colour;
        return n;
    }
    // The vertical run of a colour in one column, as [top, bottom].
    std::pair<int, int> run(int x, std::uint32_t colour, int from, int to) {
        int top = -1, bottom = -1;
        for (int y = from; y <= to; ++y)
            if (px(x, y) == colour) {
                if (top < 0) top = y;
                bottom = y;
            }
        return {top, bottom};
    }
};

}  // namespace

TEST_F(StatsTest, SixCompletedTwoAbandonedDrawsItsColumnsInAllThreeCharts) {
    startProgram();
    record(5, 6, 2, 3, 6);
    command(CmdStatsPage);
    // Day 5 stands at 65 + 470 * 4 / 31 = 125 in the upper charts.
    // Yellow, 7 wide, 8 * 220 / 14 = 125 high; green, 2 wide, 94 high over it.
    EXPECT_EQ(run(125, Yellow, 60, 295), std::make_pair(165, 195));
    EXPECT_EQ(run(122, Yellow, 60, 295), std::make_pair(165, 289));
    EXPECT_EQ(run(128, Yellow, 60, 295), std::make_pair(165, 289));
    EXPECT_EQ(run(121, Yellow, 60, 295).first, -1);
    EXPECT_EQ(run(129, Yellow, 60, 295).first, -1);
    EXPECT_EQ(run(124, Green, 60, 295), std::make_pair(196, 289));
    EXPECT_EQ(run(125, Green, 60, 295), std::make_pair(196, 289));
    EXPECT_EQ(run(126, Green, 60, 295).first, -1);
    expectBoth(122, 165, Yellow);
    expectBoth(125, 196, Green);
    // Interruptions: external 6 (44 high) in salmon two pixels to the left,
    // internal 3 (22 high) dotted in the day's own column.
    EXPECT_EQ(run(121, Salmon, 320, 560), std::make_pair(506, 549));
    EXPECT_EQ(run(124, Salmon, 320, 560), std::make_pair(506, 549));
    EXPECT_EQ(run(120, Salmon, 320, 560).first, -1);
    EXPECT_EQ(run(125, Salmon, 320, 560).first, -1);
    auto dots = run(125, DottedRed, 320, 560);
    EXPECT_GE(dots.first, 528);
    EXPECT_LE(dots.second, 550);
    EXPECT_GT(countColour({125, 528, 126, 551}, DottedRed), 3);
    expectBoth(121, 506, Salmon);
    // Bad poms at 60 + 60 = 120: green over the full height, red 25 % = 55 high.
    EXPECT_EQ(run(119, Green, 580, 820), std::make_pair(590, 754));
    EXPECT_EQ(run(118, Red, 580, 820), std::make_pair(755, 809));
    EXPECT_EQ(run(121, Red, 580, 820), std::make_pair(755, 809));
    EXPECT_EQ(run(122, Red, 580, 820).first, -1);
    expectBoth(120, 755, Red);
    expectBoth(120, 754, Green);
}

TEST_F(StatsTest, DayThirtyOneStandsAt519AboveAnd514Below) {
    setClock(2026, 12, 31);
    startProgram();
    record(31, 14, 0);
    record(30, 1, 1);
    day(31).abandonedCount = 14;  // 50 % bad
    command(CmdStatsPage);
    // 28 started Pomodoros reach above the box; 14 completed fill it exactly.
    EXPECT_EQ(run(519, Green, 0, 295), std::make_pair(70, 289));
    EXPECT_EQ(run(516, Yellow, 0, 295), std::make_pair(0, 289));
    EXPECT_EQ(run(522, Yellow, 0, 295), std::make_pair(0, 289));
    EXPECT_EQ(run(523, Yellow, 0, 295).first, -1);
    EXPECT_EQ(run(513, Green, 580, 820), std::make_pair(590, 699));
    EXPECT_EQ(run(512, Red, 580, 820), std::make_pair(700, 809));
    EXPECT_EQ(run(515, Red, 580, 820), std::make_pair(700, 809));
    // Day 30: 65 + 470 * 29 / 31 = 504 above, 499 below.
    EXPECT_EQ(run(504, Green, 60, 295), std::make_pair(275, 289));
    EXPECT_EQ(run(498, Red, 580, 820), std::make_pair(700, 809));
    // Today is the 31st, so the lower day axis is numbered to 31.
    EXPECT_GT(countChanged({508, 814, 526, 828}), 0);
}

TEST_F(StatsTest, EmptyMonthShowsBoxesAxesAndLegendOnly) {
    startProgram();  // the 13th
    command(CmdStatsPage);
    for (auto [top, bottom] : {std::pair{70, 290}, {330, 550}, {590, 810}}) {
        expectBoth(60, (top + bottom) / 2, Grey);
        expectBoth(530, (top + bottom) / 2, Grey);
        expectBoth(300, top, Grey);
        expectBoth(300, bottom, Grey);
        expectBoth(58, top, Grey);  // the first value tick
        EXPECT_EQ(countColour({61, top + 1, 530, bottom}, Yellow), 0);
        EXPECT_EQ(countColour({61, top + 1, 530, bottom}, Green), 0);
        EXPECT_EQ(countColour({61, top + 1, 530, bottom}, Red), 0);
    }
    // Day ticks under the upper charts at 65 and 519, three pixels long.
    for (int bottom : {290, 550}) {
        for (int x : {65, 519}) {
            expectBoth(x, bottom + 2, Grey);
            EXPECT_FALSE(px(x, bottom + 3) == Grey);
        }
        EXPECT_GT(countChanged({508, bottom + 4, 526, bottom + 18}), 0);  // "31"
    }
    // Under the lower chart the days end with today, the 13th.
    int day13 = 60 + 470 * 12 / 31, day14 = 60 + 470 * 13 / 31;
    expectBoth(day13, 812, Grey);
    EXPECT_GT(countChanged({day13 - 6, 814, day13 + 10, 828}), 0);
    EXPECT_EQ(countChanged({day14 - 1, 811, day14 + 10, 828}), 0);
    // Heading, legend and note.
    EXPECT_GT(countChanged({230, 8, 400, 36}), 0);
    expectBoth(550, 70, Yellow);
    expectBoth(550, 85, Green);
    expectBoth(550, 368, Salmon);
    expectBoth(550, 590, Red);
    EXPECT_GT(countChanged({565, 62, 665, 80}), 0);   // "Started poms"
    EXPECT_GT(countChanged({540, 600, 665, 620}), 0);  // the note
}

TEST_F(StatsTest, UsedDayWithoutPomodorosDrawsNothingInTheBottomChart) {
    startProgram();
    record(3, 0, 0, 0, 0);
    command(CmdStatsPage);
    int x = 60 + 470 * 2 / 31;
    EXPECT_EQ(countColour({x - 3, 591, x + 3, 810}, Green), 0);
    EXPECT_EQ(countColour({x - 3, 591, x + 3, 810}, Red), 0);
    EXPECT_EQ(countColour({61, 71, 530, 290}, Yellow), 0);
}

TEST_F(StatsTest, CountsAboveTheScaleDrawAboveTheBox) {
    startProgram();
    record(1, 255, 255, 255, 255);
    record(2, 0, 255, 31, 0);
    command(CmdStatsPage);
    // Day 1 at 65: started 510 runs out of the picture's top.
    EXPECT_EQ(run(67, Yellow, 0, 295), std::make_pair(0, 289));
    // 255 external interruptions (1870 px) run up through the top chart.
    EXPECT_EQ(px(61, 320), Salmon);
    // 31 internal interruptions rise one pixel row above the box top (550 - 227 = 323).
    int x2 = 65 + 470 / 31;
    EXPECT_LE(run(x2, DottedRed, 300, 560).first, 329);
    // 100 % bad stays within its box.
    int b2 = 60 + 470 / 31;
    EXPECT_EQ(run(b2, Red, 0, 820), std::make_pair(590, 809));
}

TEST_F(StatsTest, EveryEntryRedrawsFromTheCurrentRecords) {
    startProgram();
    int today = a().todayIndex + 1;
    record(today, 8, 0);
    command(CmdStatsPage);
    int x = 65 + 470 * (today - 1) / 31;
    EXPECT_EQ(run(x, Green, 60, 295).first, 290 - 8 * 220 / 14);
    day(today).pomodoroCount = 3;
    command(CmdTodoView);
    command(CmdStatsPage);
    EXPECT_EQ(run(x, Green, 60, 295).first, 290 - 3 * 220 / 14);
    EXPECT_EQ(countColour({x - 3, 70, x + 4, 290 - 3 * 220 / 14}, Yellow), 0);
}

TEST_F(StatsTest, Command1116LeavesTheTextPageCaretUnstoredAndHidesTheCaret) {
    startProgram();
    lclick(100, rowY(4) + 10);
    ASSERT_EQ(a().view.currentLine, 4);
    PageCaret before = a().todo.caret;
    command(CmdStatsPage);
    EXPECT_EQ(a().view.currentPage, PageStats);
    EXPECT_FALSE(a().view.editingEnabled);
    EXPECT_FALSE(plat::caretVisible());
    EXPECT_EQ(a().todo.caret.line, before.line);
    EXPECT_EQ(a().todo.caret.y, before.y);
    type("x");
    EXPECT_EQ(todoLine(4), "");
}
