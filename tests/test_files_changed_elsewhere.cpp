// SPDX-License-Identifier: GPL-3.0-or-later
// The data files changed by another program while the program runs (a sync
// tool, a network share), runs over midnight and month ends, old file
// names, and the counters' bounds. Real files, the real program state, the
// real folder watcher on Qt's event loop; the scripted user answers boxes.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "app/core/dispatch.h"
#include "app/files/file_sync.h"
#include "app/files/month_stats.h"
#include "app/state/app.h"
#include "app/state/ids.h"
#include "app/view/pages.h"
#include "cycle/marks.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "storage/month_stats.h"
#include "storage/task_file_format.h"
#include "tests/harness.h"
#include "tests/storage_fixtures.h"

namespace fs = std::filesystem;

namespace {

const char* DayFile = "dailytask/2026/12/DailyTask_2026-12-13.pm2";

std::string inventoryBytes(const std::vector<std::string>& rows) {
    std::string plain(1500, '\0');
    for (std::size_t r = 0; r < rows.size(); ++r) plain.replace(r * 60, rows[r].size(), rows[r]);
    return scrambledText(plain);
}

// Sets a file's modification time back to what it was, as a share or a
// sync tool may do (touch -d).
void putTimeBack(const std::string& path, const struct stat& was) {
    timespec times[2] = {was.st_atim, was.st_mtim};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

MonthStats monthOnDisk(const std::string& path) {
    MonthStats m;
    bool found = false;
    readMonthStatsFile(path, m, found);
    return m;
}

}  // namespace

class ChangedElsewhereTest : public KlemmoraTest {
protected:
    void SetUp() override {
        KlemmoraTest::SetUp();
        makeWorkFolders();
    }
    // Today's sheet saved by this run, with its text on line 1.
    void startWithSavedSheet(const std::string& text) {
        startProgram();
        type(text);
        ctrl('s');
        ASSERT_FALSE(a().sheetModified);
    }
    // Another machine's version of today's sheet, written the way a sync tool does.
    void otherWrites(const std::vector<std::string>& rows, bool keepTime = false) {
        struct stat was {};
        stat(path(DayFile).c_str(), &was);
        TaskFixture f;
        f.text = rows;
        writeBytes(path(DayFile) + ".sync-tmp", f.bytes());
        fs::rename(path(DayFile) + ".sync-tmp", path(DayFile));
        if (keepTime) putTimeBack(path(DayFile), was);
    }
    std::vector<std::string> copiesOf(const std::string& rel) {
        std::vector<std::string> out;
        std::string name = fs::path(rel).filename().string() + ".conflict-";
        for (const auto& e : folderEntries(fs::path(path(rel)).parent_path().string()))
            if (e.rfind(name, 0) == 0) out.push_back(fs::path(path(rel)).parent_path().string() + "/" + e);
        return out;
    }
    // A program state not started yet, for the next case of a table.
    void freshProgram() {
        world::endProgram(app);
        app = std::make_unique<App>();
    }
    // Lets the event loop run until the condition holds or two seconds pass.
    bool waitFor(const std::function<bool()>& ok) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!ok() && std::chrono::steady_clock::now() < end) {
            plat::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return ok();
    }
};

// Nothing unsaved: the save finds the other version, shows it and writes
// nothing over it; the page and the caret stay where they were. The same
// with the file's time put back, so only its bytes tell.
TEST_F(ChangedElsewhereTest, ASaveWithNothingUnsavedTakesInTheOtherVersionKeepingPageAndCaret) {
    for (bool keepTime : {false, true}) {
        SCOPED_TRACE(keepTime ? "time put back" : "new time");
        startWithSavedSheet("Mine");
        key(plat::VkDown);
        type("");  // the caret on line 2, nothing typed
        otherWrites({"Theirs, line one", "Theirs, line two"}, keepTime);
        boxes.clear();
        ctrl('s');
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(todoLine(0), "Theirs, line one");
        EXPECT_EQ(todoLine(1), "Theirs, line two");
        EXPECT_EQ(a().view.currentPage, PageTodo);
        EXPECT_EQ(a().view.currentLine, 1);
        EXPECT_EQ(rowOfDayFile(readAll(path(DayFile)), 0), "Theirs, line one");
        EXPECT_TRUE(copiesOf(DayFile).empty());
        EXPECT_FALSE(a().sheetModified);
        freshProgram();
    }
}

// Unsaved edits and a change made elsewhere: one box names the file and
// where the other version goes; whichever button, both versions are kept.
TEST_F(ChangedElsewhereTest, UnsavedEditsAndAChangeElsewhereKeepBothWhicheverTheAnswer) {
    struct Row {
        int answer;
        const char* underName;
        const char* aside;
        const char* shown;
    } rows[] = {{plat::IdYes, "Mine and more", "Theirs", "Mine and more"},
                {plat::IdNo, "Theirs", "Mine and more", "Theirs"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.answer);
        fs::remove_all(path("dailytask/2026"));
        startWithSavedSheet("Mine");
        type(" and more");
        otherWrites({"Theirs"}, true);
        boxes.clear();
        answers.push_back(r.answer);
        ctrl('s');
        ASSERT_EQ(boxes.size(), 1u);
        std::vector<std::string> copies = copiesOf(DayFile);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_NE(boxes[0].text.find(path(DayFile)), std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(fs::path(copies[0]).filename().string()), std::string::npos) << boxes[0].text;
        EXPECT_EQ(boxes[0].flags & plat::MbButtonsMask, plat::MbYesNo);
        EXPECT_EQ(rowOfDayFile(readAll(path(DayFile)), 0), r.underName);
        EXPECT_EQ(rowOfDayFile(readAll(copies[0]), 0), r.aside);
        EXPECT_EQ(todoLine(0), r.shown);
        EXPECT_FALSE(a().sheetModified);
        const auto& log = a().log.lines;
        EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                                [](const std::string& l) { return l.rfind("Changed elsewhere, both kept: ", 0) == 0; }));
        // The copy's name is one the chooser lists, and it opens as a sheet.
        filesToOpen.push_back(copies[0]);
        command(CmdOpen);
        EXPECT_EQ(todoLine(0), r.aside);
        restartProgram();
        EXPECT_EQ(todoLine(0), r.underName);  // the copy is no day's file
        freshProgram();
    }
}

// Another version comes while the box is open: that one is kept (beside
// the file or under its name), not the one the box was about, and this
// run's version still stays.
TEST_F(ChangedElsewhereTest, AVersionThatComesWhileTheBoxIsOpenIsTheOneKept) {
    for (int answer : {int(plat::IdYes), int(plat::IdNo)}) {
        SCOPED_TRACE(answer);
        fs::remove_all(path("dailytask/2026"));
        startWithSavedSheet("Mine");
        type(" and more");
        otherWrites({"Theirs, first"});
        auto answerBox = user.messageBox;
        user.messageBox = [&](const plat::MessageBoxSpec& s) {
            otherWrites({"Theirs, delivered during the box"});
            boxes.push_back(s);
            return answer;
        };
        ctrl('s');
        user.messageBox = answerBox;
        auto copies = copiesOf(DayFile);
        ASSERT_EQ(copies.size(), 1u);
        std::string underName = rowOfDayFile(readAll(path(DayFile)), 0);
        std::string aside = rowOfDayFile(readAll(copies[0]), 0);
        if (answer == plat::IdYes) std::swap(underName, aside);
        EXPECT_EQ(underName, "Theirs, delivered during the box");
        EXPECT_EQ(aside, "Mine and more");
        EXPECT_EQ(todoLine(0), answer == plat::IdYes ? "Mine and more" : "Theirs, delivered during the box");
        freshProgram();
    }
}

// Every name for the copy is taken: nothing is written over, neither the
// copies already there nor the file; the edits stay unsaved.
TEST_F(ChangedElsewhereTest, NoFreeNameForTheCopyWritesNothing) {
    startWithSavedSheet("Mine");
    type(" and more");
    otherWrites({"Theirs"});
    const std::string base = conflictPath(path(DayFile), plat::hostName(), "20261213-100000");
    for (int n = 1; n < 100; ++n) writeBytes(n == 1 ? base : base + "-" + std::to_string(n), "kept " + std::to_string(n));
    boxes.clear();
    ctrl('s');
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error Saving a Copy Beside the File");
    EXPECT_TRUE(a().sheetModified);
    EXPECT_EQ(rowOfDayFile(readAll(path(DayFile)), 0), "Theirs");
    EXPECT_EQ(readAll(base), "kept 1");
    EXPECT_EQ(readAll(base + "-99"), "kept 99");
    EXPECT_EQ(copiesOf(DayFile).size(), 99u);
}

// The inventory follows the same rules: unmodified it takes the other
// version in, modified it keeps both.
TEST_F(ChangedElsewhereTest, TheInventoryIsCheckedTheSameWay) {
    startProgram();
    showPage(a(), PageInventory);
    type("Backlog mine");
    ctrl('s');
    writeBytes(path("InvList.txt"), inventoryBytes({"Backlog theirs"}));
    ctrl('s');
    EXPECT_EQ(line(0), "Backlog theirs");
    EXPECT_EQ(a().view.currentPage, PageInventory);
    EXPECT_TRUE(copiesOf("InvList.txt").empty());

    key(plat::VkEnd);  // the caret stayed at its column, within the new text
    type(" plus");
    writeBytes(path("InvList.txt"), inventoryBytes({"Backlog changed again"}));
    answers.push_back(plat::IdYes);
    boxes.clear();
    ctrl('s');
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(path("InvList.txt")), std::string::npos);
    auto copies = copiesOf("InvList.txt");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(rowOfDayFile(readAll(copies[0]), 0), "Backlog changed again");
    EXPECT_EQ(rowOfDayFile(readAll(path("InvList.txt")), 0), "Backlog theirs plus");
}

// The folder watcher: a change to today's sheet or the inventory shows on
// an unmodified page without a save; on a modified one it waits.
TEST_F(ChangedElsewhereTest, TheWatcherShowsAChangeOnAnUnmodifiedPageAndWaitsOnAModifiedOne) {
    startWithSavedSheet("Mine");
    otherWrites({"Delivered by the sync tool"});
    EXPECT_TRUE(waitFor([&] { return todoLine(0) == "Delivered by the sync tool"; })) << todoLine(0);
    writeBytes(path("InvList.txt"), inventoryBytes({"Backlog from the desk"}));
    EXPECT_TRUE(waitFor([&] { return a().inv.lines.lineText[0] == std::string("Backlog from the desk"); }));

    // The caret kept its place in the line through the change.
    EXPECT_EQ(a().todo.lines.caretColumn[0], 4);
    key(plat::VkEnd);
    type(" edited here");
    otherWrites({"A second delivery"});
    const auto& log = a().log.lines;
    const std::string waits = "Changed by another program, kept for the next save: " + path(DayFile);
    EXPECT_TRUE(waitFor([&] { return std::find(log.begin(), log.end(), waits) != log.end(); }));
    EXPECT_EQ(todoLine(0), "Delivered by the sync tool edited here");
    EXPECT_TRUE(a().sheetModified);
}

// A day's file made by another machine on a day this run has not saved yet
// (the month's folder made then too) is shown at once.
TEST_F(ChangedElsewhereTest, ADayFileAnotherMachineMakesIsShownOnAnEmptySheet) {
    fs::remove_all(path("dailytask/2026"));
    startProgram();
    fs::create_directories(path("dailytask/2026/12"));
    otherWrites({"From the laptop"});
    EXPECT_TRUE(waitFor([&] { return todoLine(0) == "From the laptop"; }));
    EXPECT_EQ(a().sheetFileTitle, "DailyTask_2026-12-13.pm2");
}

// The month file: a save writes today's record and keeps every record the
// file got from elsewhere meanwhile; the statistics show them too.
TEST_F(ChangedElsewhereTest, TheMonthFileIsMergedAndWrittenWithEachSave) {
    startProgram();
    type("Counted");
    ctrl('t');
    MonthStats other;
    other.day[0].dayUsed = 1;
    other.day[0].pomodoroCount = 4;
    writeBytes(path("stats/2026-12.ats"), monthFileBytes(other));
    ctrl('s');
    MonthStats m = monthOnDisk(path("stats/2026-12.ats"));
    EXPECT_EQ(m.day[0].pomodoroCount, 4);
    EXPECT_EQ(m.day[12].pomodoroCount, 1);
    EXPECT_EQ(a().month.day[0].pomodoroCount, 4);
}

// The month file gone (another program removed it, or is between the steps
// of its own replace): the next write brings back every record this run
// knows, not only its own. One that cannot be read is not written over,
// and the records wait in memory for the next write.
TEST_F(ChangedElsewhereTest, AMonthFileGoneOrUnreadableLosesNoRecord) {
    MonthStats earlier;
    earlier.day[0].dayUsed = 1;
    earlier.day[0].pomodoroCount = 4;
    writeBytes(path("stats/2026-12.ats"), monthFileBytes(earlier));
    startProgram();
    type("Counted");
    ctrl('t');
    ctrl('s');
    fs::remove(path("stats/2026-12.ats"));
    ctrl('t');
    ctrl('s');
    MonthStats m = monthOnDisk(path("stats/2026-12.ats"));
    EXPECT_EQ(m.day[0].pomodoroCount, 4);
    EXPECT_EQ(m.day[12].pomodoroCount, 2);

    // A pipe in its place stands for a file that cannot be read now.
    fs::remove(path("stats/2026-12.ats"));
    ASSERT_EQ(mkfifo(path("stats/2026-12.ats").c_str(), 0600), 0);
    ctrl('t');
    ctrl('s');
    EXPECT_TRUE(fs::is_fifo(path("stats/2026-12.ats")));
    fs::remove(path("stats/2026-12.ats"));
    writeBytes(path("stats/2026-12.ats"), monthFileBytes(earlier));
    answers.push_back(plat::IdYes);
    command(CmdExit);
    m = monthOnDisk(path("stats/2026-12.ats"));
    EXPECT_EQ(m.day[0].pomodoroCount, 4);
    EXPECT_EQ(m.day[12].pomodoroCount, 3);
}

// A run from 31 December over midnight into the new year and others over
// month ends: the Pomodoro started before midnight is counted once, on its
// own day; the first save after midnight puts the sheet under that day;
// the new day starts with the open tasks and counts into its own month.
TEST_F(ChangedElsewhereTest, RunsOverMidnightCountEachPomodoroOnceOnItsOwnDay) {
    struct Row {
        int y, m, d;     // the last day of a month
        int ny, nm;      // the month after it
        const char* name;
    } rows[] = {{2026, 12, 31, 2027, 1, "new year"}, {2026, 11, 30, 2026, 12, "30 days"},
                {2027, 2, 28, 2027, 3, "February"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        fs::remove_all(path("dailytask"));
        fs::remove_all(path("stats"));
        makeWorkFolders();
        setClock(r.y, r.m, r.d, 23, 50);
        startProgram();
        a().settings.pomtimerminutes = 25;
        type("Across midnight");
        key(plat::VkDown);
        type("Done before");
        ctrl('t');
        command(CmdTaskDone);
        key(plat::VkUp);
        key(plat::VkF5);
        ASSERT_TRUE(a().timer.inPomodoro);
        for (int i = 0; i < 1499; ++i) dispatch(a(), {plat::EventKind::Timer, 400});
        setClock(r.ny, r.nm, 1, 0, 15);
        answers.push_back(plat::IdYes);
        dispatch(a(), {plat::EventKind::Timer, 400});
        ASSERT_FALSE(a().timer.inPomodoro);
        ctrl('s');

        std::string old = std::to_string(r.y) + "/" + std::to_string(r.m) + "/DailyTask_" + std::to_string(r.y) + "-" +
                          std::to_string(r.m) + "-" + std::to_string(r.d) + ".pm2";
        std::string oldBytes = readAll(path("dailytask/" + old));
        ASSERT_EQ(oldBytes.size(), 1766u);
        EXPECT_EQ(rowOfDayFile(oldBytes, 0), "Across midnight");
        EXPECT_EQ(oldBytes.substr(1500, 1), "X");
        EXPECT_EQ(oldBytes[1750 + 1], 2);  // its two Pomodoros
        std::string oldMonth = "stats/" + std::to_string(r.y) + "-" + std::to_string(r.m) + ".ats";
        MonthStats before = monthOnDisk(path(oldMonth));
        EXPECT_EQ(before.day[r.d - 1].pomodoroCount, 2);
        EXPECT_EQ(before.day[r.d - 1].doneCount, 1);

        // The new day: the open task came over without marks, the done one did not.
        EXPECT_EQ(a().todayIndex, 0);
        EXPECT_EQ(a().todayMonth, r.nm);
        EXPECT_EQ(todoLine(0), "Across midnight");
        EXPECT_EQ(todoLine(1), "");
        EXPECT_EQ(a().todo.scores.count[0], 0);
        EXPECT_EQ(a().tally.pomodoroCount, 0);
        EXPECT_TRUE(a().sheetFileTitle.empty());
        key(plat::VkF5);
        ASSERT_TRUE(a().timer.inPomodoro);
        answers.push_back(plat::IdYes);
        for (int i = 0; i < 1500 && a().timer.inPomodoro; ++i) dispatch(a(), {plat::EventKind::Timer, 400});
        answers.push_back(plat::IdYes);  // "Save your changes?"
        command(CmdExit);

        std::string newMonth = "stats/" + std::to_string(r.ny) + "-" + std::to_string(r.nm) + ".ats";
        MonthStats after = monthOnDisk(path(newMonth));
        EXPECT_EQ(after.day[0].pomodoroCount, 1);
        EXPECT_EQ(after.day[0].dayUsed, 1);
        for (int d = 1; d < 31; ++d) EXPECT_EQ(after.day[d].dayUsed, 0) << d;
        MonthStats oldAgain = monthOnDisk(path(oldMonth));
        EXPECT_EQ(std::memcmp(&oldAgain, &before, sizeof before), 0);
        std::string newDay = std::to_string(r.ny) + "/" + std::to_string(r.nm) + "/DailyTask_" + std::to_string(r.ny) +
                             "-" + std::to_string(r.nm) + "-1.pm2";
        std::string newBytes = readAll(path("dailytask/" + newDay));
        ASSERT_EQ(newBytes.size(), 1766u);
        EXPECT_EQ(newBytes.substr(1500, 1), "X");
        EXPECT_EQ(newBytes[1750 + 1], 1);
        freshProgram();
    }
}

// The first thing done after midnight is a Pomodoro: the day before is saved
// under its own date first, and the Pomodoro runs on the same task of the
// new day's sheet.
TEST_F(ChangedElsewhereTest, APomodoroStartedAfterMidnightBeginsTheNewDayOnTheSameTask) {
    setClock(2026, 12, 13, 23, 58);
    startProgram();
    type("First task");
    key(plat::VkDown);
    type("Second task");
    setClock(2026, 12, 14, 0, 5);
    key(plat::VkF5);
    ASSERT_TRUE(a().timer.inPomodoro);
    EXPECT_EQ(a().timer.timerLine, 1);
    EXPECT_EQ(todoLine(1), "Second task");
    EXPECT_EQ(rowOfDayFile(readAll(path(DayFile)), 1), "Second task");
    EXPECT_EQ(a().todayIndex, 13);
    EXPECT_TRUE(a().sheetFileTitle.empty());  // to be saved as the 14th's
    EXPECT_EQ(a().month.day[13].dayUsed, 1);
    EXPECT_EQ(monthOnDisk(path("stats/2026-12.ats")).day[13].dayUsed, 0);
}

// A sheet saved before midnight and left alone: the first key in the
// morning begins the new day, so what is typed is the new day's.
TEST_F(ChangedElsewhereTest, TheFirstKeyOfTheMorningOnASavedSheetBeginsTheNewDay) {
    setClock(2026, 12, 13, 22, 0);
    startWithSavedSheet("Yesterday's open task");
    setClock(2026, 12, 14, 9, 0);
    key(plat::VkDown);
    type("Typed in the morning");
    EXPECT_EQ(a().todayIndex, 13);
    EXPECT_TRUE(a().sheetFileTitle.empty());
    EXPECT_EQ(todoLine(0), "Yesterday's open task");
    EXPECT_EQ(todoLine(1), "Typed in the morning");
    ctrl('s');
    EXPECT_EQ(rowOfDayFile(readAll(path("dailytask/2026/12/DailyTask_2026-12-14.pm2")), 1), "Typed in the morning");
    EXPECT_EQ(rowOfDayFile(readAll(path(DayFile)), 1), "");  // the 13th's file stays the 13th's
}

// Another machine counted into the new day before this run began it: the
// new day's record keeps those counts, and this run's add to them.
TEST_F(ChangedElsewhereTest, TheNewDayKeepsWhatAnotherMachineCountedIntoIt) {
    setClock(2026, 12, 13, 23, 58);
    startWithSavedSheet("Yesterday's open task");
    MonthStats other = monthOnDisk(path("stats/2026-12.ats"));
    other.day[13].dayUsed = 1;
    other.day[13].pomodoroCount = 3;
    writeBytes(path("stats/2026-12.ats"), monthFileBytes(other));
    setClock(2026, 12, 14, 9, 0);
    ctrl('t');  // the first mark of the morning begins the new day
    ASSERT_EQ(a().todayIndex, 13);
    EXPECT_EQ(a().month.day[13].pomodoroCount, 4);
    ctrl('s');
    MonthStats m = monthOnDisk(path("stats/2026-12.ats"));
    EXPECT_EQ(m.day[13].pomodoroCount, 4);
    EXPECT_EQ(m.day[12].pomodoroCount, 0);
}

// The clock read anew after midnight (a check-up report) while the day
// before's sheet is still the run's: its save goes to its own file, in its
// own month's folder, not to a copy of it in the new month's.
TEST_F(ChangedElsewhereTest, TheDayBeforesSheetIsSavedInItsOwnMonthAfterACheckUpPastMidnight) {
    setClock(2026, 12, 31, 23, 50);
    startWithSavedSheet("Old year's task");
    type(" finished late");
    setClock(2027, 1, 1, 0, 10);
    dialogScript = [](plat::Dialog& d) {
        d.press(plat::dlg::NoteSave);
        return d.result;
    };
    command(CmdCheckUp);
    dialogScript = nullptr;
    answers.push_back(plat::IdYes);  // "Save your changes?"
    command(CmdExit);
    EXPECT_EQ(rowOfDayFile(readAll(path("dailytask/2026/12/DailyTask_2026-12-31.pm2")), 0),
              "Old year's task finished late");
    EXPECT_FALSE(fs::exists(path("dailytask/2027/1/DailyTask_2026-12-31.pm2")));
}

// While a Pomodoro runs its sheet stays: Open, New and Import are refused
// with a box, and the mark lands on the task it ran on.
TEST_F(ChangedElsewhereTest, NoOtherSheetWhileAPomodoroRuns) {
    startWithSavedSheet("The task");
    a().settings.pomtimerminutes = 1;
    key(plat::VkF5);
    ASSERT_TRUE(a().timer.inPomodoro);
    for (int id : {CmdOpen, CmdNewList, CmdImport}) {
        SCOPED_TRACE(id);
        boxes.clear();
        command(id);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find("A Pomodoro is running on the task\n\"The task\"."), std::string::npos)
            << boxes[0].text;
        EXPECT_TRUE(fileDialogs.empty());
        EXPECT_EQ(todoLine(0), "The task");
    }
    // Nor does another machine's version replace it: it is kept beside it.
    otherWrites({"Another machine's task"});
    const auto& log = a().log.lines;
    const std::string waits = "Changed by another program, kept for the next save: " + path(DayFile);
    EXPECT_TRUE(waitFor([&] { return std::find(log.begin(), log.end(), waits) != log.end(); }));
    boxes.clear();
    ctrl('s');
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].flags & plat::MbButtonsMask, plat::MbOk);
    auto copies = copiesOf(DayFile);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(rowOfDayFile(readAll(copies[0]), 0), "Another machine's task");
    EXPECT_EQ(rowOfDayFile(readAll(path(DayFile)), 0), "The task");

    answers.push_back(plat::IdYes);
    for (int i = 0; i < 60 && a().timer.inPomodoro; ++i) dispatch(a(), {plat::EventKind::Timer, 400});
    EXPECT_EQ(todoLine(0), "The task");
    EXPECT_EQ(a().todo.scores.cell[0][0], 'X');
    EXPECT_EQ(a().month.day[12].pomodoroCount, 1);
}

// Old layouts by ".pom" or ".pm1" anywhere in the file's own name; a name
// without either is read as the layout its size is; when name and size
// The name of a copy kept beside a day's file reads as that day's layout,
// whatever the machine is called, and a save of it keeps its name.
TEST(ConflictCopyName, ReadsAsTheCurrentLayoutWhateverTheHost) {
    for (const char* host : {"desk", "laptop.pomona.edu", "box.pm1.lan", "a.pm2"}) {
        SCOPED_TRACE(host);
        std::string copy = conflictPath("w/dailytask/2026/12/DailyTask_2026-12-13.pm2", host, "20261213-100000");
        EXPECT_EQ(copy.rfind("w/dailytask/2026/12/DailyTask_2026-12-13.pm2.conflict-", 0), 0u) << copy;
        LayoutChoice c = chooseLayout(copy, DailyTaskFileBytes);
        EXPECT_EQ(c.layout, TaskLayout::Rows25);
        EXPECT_FALSE(c.disagree);
        std::string name = copy.substr(copy.find_last_of('/') + 1);
        EXPECT_EQ(currentLayoutName(name), name);
    }
}

// disagree nothing is read and nothing is written.
TEST(FileLayoutChoice, ByNameAnywhereOrBySize) {
    const struct {
        const char* path;
        std::size_t size;
        TaskLayout layout;
        bool disagree;
    } rows[] = {
        {"a/DailyTask_2009-11-30.pom", 716, TaskLayout::Rows10, false},
        {"a/DailyTask_2009-11-30.pom.bak", 716, TaskLayout::Rows10, false},
        {"a/DailyTask_2009-11-30.pm1~", 1066, TaskLayout::Rows15, false},
        {"a/copy of.pm1.old", 500, TaskLayout::Rows15, false},  // short: the name decides
        {"a/DailyTask_2009-11-30.bak", 716, TaskLayout::Rows10, false},
        {"a/DailyTask_2009-11-30.bak", 1066, TaskLayout::Rows15, false},
        {"a/DailyTask_2009-11-30.bak", 1766, TaskLayout::Rows25, false},
        {"a/DailyTask_2009-11-30.bak", 900, TaskLayout::Rows25, false},
        {"x.pom/DailyTask_1.bak", 1766, TaskLayout::Rows25, false},  // a folder's name decides nothing
        {"a/DailyTask_2009-11-30.pom.bak", 1766, TaskLayout::Rows10, true},
        {"a/DailyTask_2009-11-30.pm2", 716, TaskLayout::Rows25, true},
        {"a/DailyTask_2009-11-30.pm2.conflict-desk-20261213-101500", 1766, TaskLayout::Rows25, false},
    };
    for (const auto& r : rows) {
        LayoutChoice c = chooseLayout(r.path, r.size);
        EXPECT_EQ(c.disagree, r.disagree) << r.path << " " << r.size;
        if (!r.disagree) {
            EXPECT_EQ(c.layout, r.layout) << r.path << " " << r.size;
        }
    }
    EXPECT_EQ(currentLayoutName("DailyTask_2009-11-30.pom.bak"), "DailyTask_2009-11-30.pm2");
    EXPECT_EQ(currentLayoutName("DailyTask_2009-11-30.pm1"), "DailyTask_2009-11-30.pm2");
    EXPECT_EQ(currentLayoutName("DailyTask_2009-11-30.pm2.conflict-a-b"), "DailyTask_2009-11-30.pm2.conflict-a-b");
}

TEST_F(ChangedElsewhereTest, ANameAndASizeThatDisagreeAreNamedAndNothingIsOverwritten) {
    startProgram();
    type("Kept as it is");
    TaskFixture current;
    current.text = {"Twenty-five rows"};
    std::string file = path("archive/DailyTask_2009-11-30.pom.bak");
    fs::create_directories(path("archive"));
    writeBytes(file, current.bytes());
    answers.push_back(plat::IdNo);  // the save question: not saved
    filesToOpen.push_back(file);
    boxes.clear();
    command(CmdOpen);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().text.find(file), std::string::npos);
    EXPECT_NE(boxes.back().text.find("1766 bytes"), std::string::npos) << boxes.back().text;
    EXPECT_EQ(readAll(file), current.bytes());
    EXPECT_FALSE(fs::exists(path("archive/DailyTask_2009-11-30.pm2")));

    // A ".bak" of the 10-row layout reads as that layout, by its size.
    TaskFixture old;
    old.rows = 10;
    old.text = {"zero", "one", "two", "three", "four", "five"};
    std::string bak = path("archive/DailyTask_2009-11-29.bak");
    writeBytes(bak, old.bytes());
    filesToOpen.push_back(bak);
    command(CmdOpen);
    EXPECT_EQ(todoLine(4), "four");
    EXPECT_EQ(todoLine(12), "five");
}

// Counters are single bytes that stop at their ends instead of wrapping.
TEST(CounterBounds, FullCountersStayFullAndEmptyOnesStayEmpty) {
    ScoreCells cells;
    DayTally t;
    t.pomodoroCount = 255;
    t.internalCount = 255;
    EXPECT_EQ(addMark(cells, t, 0, MarkPomodoro), MarkResult::Added);
    EXPECT_EQ(addMark(cells, t, 0, MarkInternal), MarkResult::Added);
    EXPECT_EQ(t.pomodoroCount, 255);
    EXPECT_EQ(t.internalCount, 255);
    DayTally empty;
    ScoreCells one;
    addMark(one, empty, 1, MarkExternal);
    empty.externalCount = 0;
    removeLastMark(one, empty, 1);
    EXPECT_EQ(empty.externalCount, 0);
    EXPECT_EQ(countSum(200, 100), 255);
    EXPECT_EQ(countSum(200, 55), 255);
    EXPECT_EQ(countSum(1, 2), 3);
}

TEST_F(ChangedElsewhereTest, AFullMonthRecordStaysFull) {
    startProgram();
    type("Busy day");
    a().dayBase.pomodoroCount = 255;
    a().dayBase.abandonedCount = 255;
    ctrl('t');
    EXPECT_EQ(a().month.day[12].pomodoroCount, 255);
    a().settings.pomtimerminutes = 1;
    key(plat::VkF5);
    key(plat::VkF6);  // abandoned
    EXPECT_EQ(a().month.day[12].abandonedCount, 255);
    // A stopped Pomodoro reaches the month file at once, as an ended one does.
    EXPECT_EQ(monthOnDisk(path("stats/2026-12.ats")).day[12].abandonedCount, 255);
    EXPECT_EQ(monthOnDisk(path("stats/2026-12.ats")).day[12].pomodoroCount, 255);
}
