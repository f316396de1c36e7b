// SPDX-License-Identifier: GPL-3.0-or-later
// The marks model on its own: no window, no boxes, no pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cycle/marks.h"

namespace {

std::string lineOf(const ScoreCells& c, int line) {
    std::string s;
    for (int k = 0; k < c.count[line]; ++k) s += static_cast<char>(c.cell[line][k]);
    return s;
}

bool sameTally(const DayTally& x, const DayTally& y) { return std::memcmp(&x, &y, sizeof x) == 0; }

}  // namespace

// One row per line state: what addMark answers, what the line holds after,
// and that the counters moved only for an added mark.
TEST(MarksTest, AddMarkTakesWhatTheLineAllows) {
    struct Row {
        const char* before;
        unsigned char mark;
        MarkResult result;
        const char* after;
    };
    const Row rows[] = {
        {"", 'x', MarkResult::Added, "x"},
        {"x'", '-', MarkResult::Added, "x'-"},
        {"xxxxxxx", 'v', MarkResult::Added, "xxxxxxxv"},
        {"xxxxxxxx", 'x', MarkResult::LineFull, "xxxxxxxx"},
        {"xxxxxxxv", 'x', MarkResult::LineFull, "xxxxxxxv"},
        {"xv", '-', MarkResult::LineDone, "xv"},
        {"V", 'x', MarkResult::Added, "Vx"},  // the old done mark strikes but does not lock
        {"", '?', MarkResult::Added, "?"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.before) + " + " + static_cast<char>(r.mark));
        ScoreCells cells;
        DayTally tally;
        for (const char* m = r.before; *m; ++m) addMark(cells, tally, 3, static_cast<unsigned char>(*m));
        DayTally before = tally;
        EXPECT_EQ(addMark(cells, tally, 3, r.mark), r.result);
        EXPECT_EQ(lineOf(cells, 3), r.after);
        if (r.result != MarkResult::Added) {
            EXPECT_TRUE(sameTally(tally, before));
        }
        EXPECT_TRUE(sameTally(tally, tallyOf(cells, 0))) << "counting as it goes equals counting the sheet";
    }
}

// Each mark feeds its own counter, removing it takes exactly that back, and
// the count of a whole sheet is what adding its marks counted.
TEST(MarksTest, CountersFollowAddAndRemoveAndTallyOfAgrees) {
    ScoreCells cells;
    DayTally tally;
    const char* lines[] = {"xx'", "X-v", "V'?", "", "--"};
    for (int j = 0; j < 5; ++j)
        for (const char* m = lines[j]; *m; ++m) addMark(cells, tally, j, static_cast<unsigned char>(*m));
    EXPECT_EQ(tally.dayUsed, 1);
    EXPECT_EQ(tally.pomodoroCount, 3);
    EXPECT_EQ(tally.internalCount, 2);
    EXPECT_EQ(tally.externalCount, 3);
    EXPECT_EQ(tally.doneCount, 2);
    EXPECT_TRUE(sameTally(tallyOf(cells, 0), tally));

    DayTally withAbandoned = tallyOf(cells, 4);
    EXPECT_EQ(withAbandoned.abandonedCount, 4);
    EXPECT_EQ(abandonedPercent(withAbandoned), 4 * 100 / 7);

    EXPECT_EQ(removeLastMark(cells, tally, 1), 'v');
    EXPECT_EQ(tally.doneCount, 1);
    EXPECT_EQ(removeLastMark(cells, tally, 2), '?');
    EXPECT_EQ(tally.internalCount, 2) << "a byte without meaning was counted nowhere";
    EXPECT_EQ(removeLastMark(cells, tally, 3), 0) << "an empty line gives nothing back";
    EXPECT_EQ(cells.cell[1][2], 0);
    EXPECT_TRUE(sameTally(tallyOf(cells, 0), tally));
    EXPECT_TRUE(sameTally(tallyOf(ScoreCells{}, 0), DayTally{})) << "a sheet without marks leaves the day unused";
}

// A file's stored marks go into the lines in order; what a line cannot take
// is skipped and counted per line, and the gaps between marks close up.
TEST(MarksTest, StoredMarksFillLinesAndReportWhatWasSkipped) {
    struct Row {
        const char* stored;  // ten cells, '.' for an empty one
        const char* placed;
        int skipped;
    };
    const Row rows[] = {
        {"x.x'......", "xx'", 0},
        {"xxxxxxxxxx", "xxxxxxxx", 2},
        {"xv-x......", "xv", 2},
        {"..........", "", 0},
        {"Vx........", "Vx", 0},
    };
    ScoreCells cells;
    std::uint8_t stored[LineCount][CellCount] = {};
    for (int j = 0; j < 5; ++j)
        for (int k = 0; k < CellCount; ++k) stored[j][k] = rows[j].stored[k] == '.' ? 0 : rows[j].stored[k];
    SkippedMarks s = placeStoredMarks(cells, stored);
    int total = 0;
    for (int j = 0; j < 5; ++j) {
        SCOPED_TRACE(rows[j].stored);
        EXPECT_EQ(lineOf(cells, j), rows[j].placed);
        EXPECT_EQ(s.perLine[j], rows[j].skipped);
        total += rows[j].skipped;
    }
    EXPECT_EQ(s.total, total);
    EXPECT_TRUE(lineDone(cells, 2));
    EXPECT_FALSE(lineDone(cells, 4));
    EXPECT_FALSE(lineDone(cells, -1));
    EXPECT_FALSE(lineDone(cells, LineCount));
}
