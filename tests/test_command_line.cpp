// SPDX-License-Identifier: GPL-3.0-or-later
// The command line, run the real way: the built program as a child process,
// its standard output and exit code checked. The child has no display and no
// Qt platform named, so making a window would abort it.
#include <filesystem>

#include "app/core/command_line.h"
#include "app/files/month_stats.h"
#include "storage/month_stats.h"
#include "tests/harness.h"
#include "tests/world/child_process.h"

namespace fs = std::filesystem;
using Ran = ChildRun;

// Runs the main program and the set-up program as child processes and compares their exit codes,
// standard output and standard error with the expected text. Tests that export a month first build
// it in this process with tally() and saveMonth(); the child, started with XDG_CONFIG_HOME set to
// the fixture's config folder, then reads it back. Exit code 2 stands for refused arguments, 1 for
// work that failed. Order matters inside a test: checks that nothing is set up yet come before the
// first saveMonth() or the first full set-up run.
class CommandLineTest : public KlemmoraTest {
protected:
    // XDG_CONFIG_HOME is in both lists: the inherited value is dropped and the test's own folder
    // put in its place, so the child does not read the settings of whoever runs the tests.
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
        // Days are given from 1 and stored from 0, so day 31 goes to index 30. Days not named keep
        // what a().month already holds, so a second call in one test would add to the first.
        for (const auto& [d, t] : days) a().month.day[d - 1] = t;
        // A failed ASSERT in a helper leaves only the helper; the calling test still goes on, with
        // the failure recorded.
        ASSERT_TRUE(saveMonthStats(a()));
    }

    static DayTally tally(int done, int abandoned, int internal, int external, int tasks = 0) {
        DayTally t;
        // Each tally starts as a used day, even with all counts at zero; a test that wants an
        // unmarked record has to clear the flag itself.
        t.dayUsed = 1;
        // The counts are stored as bytes, so an argument above 255 would wrap: 256 becomes 0.
        t.pomodoroCount = std::uint8_t(done);
        t.abandonedCount = std::uint8_t(abandoned);
        t.internalCount = std::uint8_t(internal);
        t.externalCount = std::uint8_t(external);
        t.doneCount = std::uint8_t(tasks);
        return t;
    }

    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::size_t start = 0;
        // Each newline ends a line, so "a\n\nb\n" gives "a", "" and "b", with no empty line after
        // the last newline. Text without a final newline keeps its rest as a last line, and empty
        // text gives no lines.
        for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
            out.push_back(text.substr(start, nl - start));
        if (start < text.size()) out.push_back(text.substr(start));
        return out;
    }
};

TEST_F(CommandLineTest, HelpAndVersionAnswerWithoutAWindow) {
    Ran help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    // rfind with position 0 can match only at the very start, so this is a prefix test; the same
    // form is used for the messages further down.
    EXPECT_EQ(help.out.rfind("Usage: klemmora [OPTION]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--export-csv YEAR-MONTH"), std::string::npos);
    EXPECT_EQ(help.err, "");

    Ran version = run({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "klemmora 1.5.1\n");
    EXPECT_EQ(version.err, "");
}

TEST_F(CommandLineTest, BadArgumentsGetAMessageAndAFailure) {
    // A valid saved month makes sure that the case with 2026-12 and a second month fails for the
    // extra argument and not for want of a file, which would give exit code 1.
    saveMonth(2026, 12, {});
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Near misses are paired here. An option with no value misses its month, while "=" with
    // nothing after it gives a bad one; --export-csvs must not pass as a longer spelling of
    // --export-csv; --help and --version, each valid alone, are refused together.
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
        EXPECT_EQ(r.err.rfind("klemmora: " + c.message, 0), 0u) << r.err;
        EXPECT_NE(r.err.find("klemmora --help"), std::string::npos);
    }
}

TEST_F(CommandLineTest, MissingOrUnreadableMonthFileFails) {
    // This has to run before saveMonth(), while the config folder holds no settings for the child
    // to find.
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

    // A folder in the file's place exists but cannot be read as a file, and that holds even for a
    // user whom file permissions would not stop. The system's reason after the last colon is left
    // uncompared.
    fs::create_directories(path("stats/2026-10.ats"));
    Ran unreadable = run({"--export-csv", "2026-10"});
    EXPECT_EQ(unreadable.code, 1);
    EXPECT_EQ(unreadable.out, "");
    EXPECT_EQ(unreadable.err.rfind("klemmora: cannot read " + path("stats/2026-10.ats") + ": ", 0), 0u)
        << unreadable.err;
}

// The program's own encoder writes the month; the export reads it back.
TEST_F(CommandLineTest, ExportsTheMonthTheProgramSaved) {
    // The counts are not zero on purpose: if the export chose days by their counts instead of the
    // mark, 2026-12-02 would appear as a row.
    DayTally unused = tally(6, 2, 1, 1);
    unused.dayUsed = 0;
    saveMonth(2026, 12, {{1, tally(4, 1, 2, 3, 1)}, {2, unused}, {13, tally(0, 3, 0, 1)}, {20, tally(0, 0, 0, 0)},
                         {31, tally(200, 55, 9, 0)}});
    // Both spellings, the month as a separate argument and joined with "=", must give the same
    // rows.
    for (const char* arg : {"2026-12", "--export-csv=2026-12"}) {
        SCOPED_TRACE(arg);
        Ran r = std::string(arg).rfind("--", 0) == 0 ? run({arg}) : run({"--export-csv", arg});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // The days the statistics page draws: those marked as used, a used
        // day without Pomodoros included; a record without the mark is not
        // drawn, whatever counts it holds.
        auto rows = lines(r.out);
        // Five records are saved, one of them unmarked, so four rows and the header remain.
        ASSERT_EQ(rows.size(), 5u) << r.out;
        EXPECT_EQ(rows[0], "date,started,completed,internal_interruptions,external_interruptions,abandoned_percent");
        // Started is completed plus abandoned, 4 + 1 = 5, and 1 of 5 is 20 per cent. The
        // interruption counts differ, 2 and 3, so swapped columns would show.
        EXPECT_EQ(rows[1], "2026-12-01,5,4,2,3,20");
        EXPECT_EQ(rows[2], "2026-12-13,3,0,0,1,100");
        // Nothing was started, so the per cent has no divisor; the row must show 0.
        EXPECT_EQ(rows[3], "2026-12-20,0,0,0,0,0");
        // 200 + 55 = 255 fills the largest byte value, and 55 of 255 is 21.57 per cent, shown as
        // 21.
        EXPECT_EQ(rows[4], "2026-12-31,255,200,9,0,21") << "counts are bytes; the per cent truncates";
    }
}

// A month's rows end with its last day; records past its end are not shown.
TEST_F(CommandLineTest, RowsFollowTheLengthOfTheMonth) {
    // 2028 is a leap year: the record for day 29 must appear, and the one for day 30, though
    // marked as used, must not.
    saveMonth(2028, 2, {{29, tally(1, 0, 0, 0)}, {30, tally(7, 7, 7, 7)}});
    Ran leap = run({"--export-csv", "2028-02"});
    ASSERT_EQ(leap.code, 0) << leap.err;
    auto rows = lines(leap.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], "2028-02-29,1,1,0,0,0");

    // Year and month are packed as year * 100 + month, so 202602 splits into 2026 and 2. The
    // century years test both sides of the leap rule: 2100 has 28 days in February, 2000 has 29.
    const std::pair<int, int> lengths[] = {{202601, 31}, {202602, 28}, {202604, 30}, {210002, 28}, {200002, 29}};
    for (auto [ym, days] : lengths) {
        SCOPED_TRACE(ym);
        MonthStats all;
        // With every record marked as used, only the month's length can limit the rows: 28 days
        // give 29 lines with the header.
        for (DayTally& t : all.day) t = tally(1, 0, 0, 0);
        auto csv = lines(monthStatsCsv(all, ym / 100, ym % 100));
        ASSERT_EQ(csv.size(), std::size_t(days + 1));
        // In a row such as "2026-02-28,..." the day starts at offset 8 and is two characters long.
        EXPECT_EQ(csv.back().substr(8, 2), std::to_string(days));
        EXPECT_EQ(lines(monthStatsCsv(MonthStats{}, ym / 100, ym % 100)).size(), 1u) << "an empty month: the header";
    }
}

// An answer that could not be written is no answer: a full disk and a
// closed standard output give a failure, as the shell sees it.
TEST_F(CommandLineTest, AnAnswerThatCannotBeWrittenFails) {
    // The export cases need a readable month; without one they would end with code 1 before they
    // had an answer to write.
    saveMonth(2026, 12, {{1, tally(4, 1, 2, 3, 1)}});
    struct Case {
        std::string program, args, redirect;
        int code;
    };
    const std::string program = KLEMMORA_PROGRAM, setupProgram = KLEMMORA_SETUP_PROGRAM;
    // Writes to /dev/full fail with "no space left", and ">&-" starts the program with standard
    // output closed. The /dev/null rows are the counter-check: a redirection alone must not cause
    // a failure.
    const Case cases[] = {
        {program, "--version", "> /dev/full", 1},       {program, "--version", ">&-", 1},
        {program, "--help", "> /dev/full", 1},          {program, "--help", ">&-", 1},
        {program, "--export-csv 2026-12", "> /dev/full", 1}, {program, "--export-csv 2026-12", ">&-", 1},
        {setupProgram, "--help", "> /dev/full", 1},     {setupProgram, "--help", ">&-", 1},
        {program, "--version", "> /dev/null", 0},       {setupProgram, "--help", "> /dev/null", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + c.args + " " + c.redirect);
        // The program's path is handed over as $0 and quoted, so spaces in it do no harm. The
        // arguments and the redirection are part of the script text, so the shell splits and
        // applies them, and its exit code is that of the program.
        Ran r = runChild({"/bin/sh", "-c", "\"$0\" " + c.args + " " + c.redirect, c.program},
                         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME"},
                         {"XDG_CONFIG_HOME=" + config}, root);
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.code != 0) {
            EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
        }
    }
}

// The set-up program answers --help without preparing anything, refuses
// what it does not know, and names only what it has written.
TEST_F(CommandLineTest, TheSetUpProgramSaysWhatItWrote) {
    // Like run(), but XDG_DATA_HOME is replaced as well, because the set-up program makes its
    // working directory below it.
    auto runSetup = [&](const std::vector<std::string>& args, const std::string& configHome) {
        std::vector<std::string> all{KLEMMORA_SETUP_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        return runChild(all, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME", "XDG_DATA_HOME"},
                        {"XDG_CONFIG_HOME=" + configHome, "XDG_DATA_HOME=" + root + "/data"}, root);
    };
    Ran help = runSetup({"--help"}, config);
    EXPECT_EQ(help.code, 0) << help.err;
    EXPECT_EQ(help.out.rfind("Usage: klemmora-setup [--help]\n", 0), 0u) << help.out;
    EXPECT_FALSE(fs::exists(config + "/Klemmora/klemmora.conf")) << "--help prepares nothing";
    EXPECT_FALSE(fs::exists(root + "/data/Klemmora"));

    // Unlike the main program, this one calls an unknown option an unexpected argument too, and an
    // extra word after --help is refused instead of ignored.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--frobnicate"}, {"--help", "x"}, {"now"}}) {
        Ran r = runSetup(bad, config);
        EXPECT_EQ(r.code, 2) << bad[0];
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("unexpected argument"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(config + "/Klemmora/klemmora.conf"));

    // A settings folder that cannot be made: the failure is named, and the
    // file it could not write is not reported as written.
    writeBytes(root + "/blocked", "a file where the settings folder should be");
    // The settings home is a plain file here, so no folder can be made below it.
    Ran blocked = runSetup({}, root + "/blocked");
    EXPECT_EQ(blocked.code, 1);
    EXPECT_EQ(blocked.out.find("Settings file:"), std::string::npos) << blocked.out;
    EXPECT_NE(blocked.err.find("cannot write the settings file"), std::string::npos) << blocked.err;

    // The full run comes last, since it leaves behind the settings file whose absence was checked
    // above.
    Ran ok = runSetup({}, config);
    ASSERT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(ok.out, "Klemmora working directory: " + root + "/data/Klemmora\nSettings file: " + config +
                          "/Klemmora/klemmora.conf\n");
    EXPECT_TRUE(fs::exists(config + "/Klemmora/klemmora.conf"));
}
