// The command line, run the real way: the built program as a child process,
// its standard output and exit code checked. The child has no display and no
// Qt platform named, so making a window would abort it.
#include <filesystem>

#include "app/command_line.h"
#include "app/month_stats.h"
#include "storage/month_stats.h"
#include "tests/world/child_process.h"
#include "tests/harness.h"

namespace fs = std::filesystem;
using Ran = ChildRun;

// Each check starts the built program through run(), or asks monthStatsCsv directly, and compares
// the exit code, standard output and standard error. Tests that need data call saveMonth first: it
// fills the application state in this process and saves it, and the child then finds the file
// through the same configuration and working directory. The exit codes form a contract: 0 for an
// answer, 1 for a month that cannot be delivered, 2 for wrong arguments.
class CommandLineTest : public KlemmoraTest {
protected:
    // XDG_CONFIG_HOME is in the list of dropped names and then given again, so the child reads the
    // test's configuration and not that of the person running the tests.
    Ran run(const std::vector<std::string>& args) {
        std::vector<std::string> all{KLEMMORA_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        return runChild(all, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME"},
                        {"XDG_CONFIG_HOME=" + config}, root);
    }

    // A month with activity on a few days, saved by the program itself.
    void saveMonth(int year, int month, const std::vector<std::pair<int, DayTally>>& days) {
        writeWorkDir();
        makeWorkFolders();
        a().workDir = work;
        a().monthStatsPath = monthStatsFileName(work, year, month);
        a().monthRead.complete = true;
        // Day d is stored at index d - 1, so day 31 lands in slot 30. Days not listed keep what
        // the state already holds.
        for (const auto& [d, t] : days) a().month.day[d - 1] = t;
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(saveMonthStats(a()));
    }

    // The counts are cut to bytes, so 255 is the largest that survives; 256 would become 0.
    static DayTally tally(int done, int abandoned, int internal, int external, int tasks = 0) {
        DayTally t;
        t.dayUsed = 1;
        t.pomodoroCount = std::uint8_t(done);
        t.abandonedCount = std::uint8_t(abandoned);
        t.internalCount = std::uint8_t(internal);
        t.externalCount = std::uint8_t(external);
        t.doneCount = std::uint8_t(tasks);
        return t;
    }

    // A final newline adds no empty entry: "a\nb\n" gives two lines, "a\n\nb" three. A tail
    // without a newline still counts.
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
            out.push_back(text.substr(start, nl - start));
        if (start < text.size()) out.push_back(text.substr(start));
        return out;
    }
};

TEST_F(CommandLineTest, HelpAndVersionAnswerWithoutAWindow) {
    Ran help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("Usage: klemmora [OPTION]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--export-csv YEAR-MONTH"), std::string::npos);
    EXPECT_EQ(help.err, "");

    Ran version = run({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "klemmora 1.5.1\n");
    EXPECT_EQ(version.err, "");
}

TEST_F(CommandLineTest, BadArgumentsGetAMessageAndAFailure) {
    // With December really saved, the cases that name 2026-12 can fail on their arguments alone.
    saveMonth(2026, 12, {});
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"-x"}, "unknown option '-x'"},
        {{"today"}, "unexpected argument 'today'"},
        {{"--version", "now"}, "unexpected argument 'now'"},
        {{"--help", "--version"}, "unexpected argument '--version'"},
        {{"--export-csv"}, "--export-csv needs a month"},
        {{"--export-csv", "2026-13"}, "'2026-13' is not a month"},
        {{"--export-csv", "2026-0"}, "'2026-0' is not a month"},
        {{"--export-csv", "2026-5x"}, "'2026-5x' is not a month"},
        {{"--export-csv", "26-5"}, "'26-5' is not a month"},
        {{"--export-csv", "2026/05"}, "'2026/05' is not a month"},
        {{"--export-csv="}, "'' is not a month"},
        {{"--export-csv", "2026-12", "2027-01"}, "unexpected argument '2027-01'"},
        {{"--export-csvs", "2026-12"}, "unknown option '--export-csvs'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        Ran r = run(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        // rfind from position 0 matches at the start or not at all, so this is a prefix check.
        EXPECT_EQ(r.err.rfind("klemmora: " + c.message, 0), 0u) << r.err;
        EXPECT_NE(r.err.find("klemmora --help"), std::string::npos);
    }
}

TEST_F(CommandLineTest, MissingOrUnreadableMonthFileFails) {
    // This run has to come before saveMonth, which sets up the working directory.
    Ran noSetup = run({"--export-csv", "2026-12"});
    EXPECT_EQ(noSetup.code, 1);
    EXPECT_EQ(noSetup.out, "");
    EXPECT_NE(noSetup.err.find("no working directory is set up"), std::string::npos) << noSetup.err;
    EXPECT_FALSE(fs::exists(config + "/Klemmora/klemmora.conf")) << "the export prepares nothing";

    saveMonth(2026, 12, {});
    Ran missing = run({"--export-csv", "2026-11"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "klemmora: no statistics for 2026-11: " + path("stats/2026-11.ats") + " does not exist\n");

    // A directory under the month file's name exists but cannot be read as a file, which gets past
    // the "does not exist" answer.
    fs::create_directories(path("stats/2026-10.ats"));
    Ran unreadable = run({"--export-csv", "2026-10"});
    EXPECT_EQ(unreadable.code, 1);
    EXPECT_EQ(unreadable.out, "");
    EXPECT_EQ(unreadable.err.rfind("klemmora: cannot read " + path("stats/2026-10.ats") + ": ", 0), 0u)
        << unreadable.err;
}

// The program's own encoder writes the month; the export reads it back.
TEST_F(CommandLineTest, ExportsTheMonthTheProgramSaved) {
    saveMonth(2026, 12, {{1, tally(4, 1, 2, 3, 1)}, {13, tally(0, 3, 0, 1)}, {31, tally(200, 55, 9, 0)}});
    // The month is given once as a separate argument and once joined with "=".
    for (const char* arg : {"2026-12", "--export-csv=2026-12"}) {
        SCOPED_TRACE(arg);
        Ran r = std::string(arg).rfind("--", 0) == 0 ? run({arg}) : run({"--export-csv", arg});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        auto rows = lines(r.out);
        // One header and 31 days, so the index of a row is its day.
        ASSERT_EQ(rows.size(), 32u);
        EXPECT_EQ(rows[0], "date,started,completed,internal_interruptions,external_interruptions,abandoned_percent");
        // Started is completed plus abandoned: 4 + 1 = 5, and 1 of 5 is 20 per cent.
        EXPECT_EQ(rows[1], "2026-12-01,5,4,2,3,20");
        // A day without any start shows 0 per cent, with no division by zero.
        EXPECT_EQ(rows[2], "2026-12-02,0,0,0,0,0");
        EXPECT_EQ(rows[13], "2026-12-13,3,0,0,1,100");
        // 55 * 100 / 255 is 21.57, cut to 21.
        EXPECT_EQ(rows[31], "2026-12-31,255,200,9,0,21") << "counts are bytes; the per cent truncates";
    }
}

// A month has as many rows as days; records past its end are not shown.
TEST_F(CommandLineTest, RowsFollowTheLengthOfTheMonth) {
    saveMonth(2028, 2, {{29, tally(1, 0, 0, 0)}, {30, tally(7, 7, 7, 7)}});
    Ran leap = run({"--export-csv", "2028-02"});
    ASSERT_EQ(leap.code, 0) << leap.err;
    auto rows = lines(leap.out);
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(rows[29], "2028-02-29,1,1,0,0,0");

    // Year and month are packed as year * 100 + month. 2100 is divisible by 100 but not by 400, so
    // its February has 28 days; 2000 has 29.
    const std::pair<int, int> lengths[] = {{202601, 31}, {202602, 28}, {202604, 30}, {210002, 28}, {200002, 29}};
    for (auto [ym, days] : lengths) {
        SCOPED_TRACE(ym);
        EXPECT_EQ(lines(monthStatsCsv(MonthStats{}, ym / 100, ym % 100)).size(), std::size_t(days + 1));
    }
}
