// SPDX-License-Identifier: GPL-3.0-or-later
// What a save does to the things around a file: a symbolic link stays a
// link and its target gets the new content, a file keeps its permission bits
// and owner, missing folders are made without moving the current directory,
// and a folder that cannot be made is named with the real reason. A damaged
// sheet with too many marks opens with one message that names it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "app/core/dispatch.h"
#include "platform/files.h"
#include "platform/testing.h"
#include "tests/harness.h"
#include "tests/storage_fixtures.h"

namespace fs = std::filesystem;

namespace {

const char* const TodayFile = "dailytask/2026/12/DailyTask_2026-12-13.pm2";
const char* const InventoryFile = "InvList.txt";
const char* const MonthFile = "stats/2026-12.ats";
const char* const DataFiles[] = {TodayFile, InventoryFile, MonthFile};

mode_t modeOf(const std::string& p) {
    struct stat st{};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode : 0;
}

// The inode of the file a path leads to, through links.
ino_t inodeOf(const std::string& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

uid_t ownerOf(const std::string& p) {
    struct stat st{};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_uid : 0;
}

// Restores the umask the test changed.
struct Umask {
    mode_t old;
    explicit Umask(mode_t m) : old(::umask(m)) {}
    ~Umask() { ::umask(old); }
};

struct LinkCase {
    const char* name;
    bool relative;  // "../synced/x" rather than an absolute target
};
// The case's name, not its bytes, in the test list and in failures.
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

struct ModeCase {
    const char* name;
    mode_t mode;  // 0: no file before the save
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

struct FolderCase {
    const char* name;
    const char* removed;  // folder taken away after the start
    const char* madeFile; // a plain file put where a folder belongs, or null
    bool saved;
    const char* reason;   // in the message when not saved
};
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

struct DamageCase {
    const char* name;
    bool byOpen;  // through Open rather than at start-up
    std::vector<std::string> marks;
    const char* skipped;  // the lines of the message
    int pomodoros;
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

class FileEdgeTest : public KlemmoraTest {
protected:
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> t;
        for (const auto& b : boxes) t.push_back(b.text);
        return t;
    }
    // A session that changes all three files: a task, a Pomodoro mark (the
    // month record), Ctrl+S and Exit.
    void changeAndSaveAll() {
        startProgram();
        type("Saved task");
        ctrl('t');
        ctrl('s');
        command(CmdExit);
        ASSERT_TRUE(a().destroyed);
    }
    void putFile(const std::string& p, const std::string& rel) {
        if (rel == TodayFile) writeBytes(p, TaskFixture{}.bytes());
        else if (rel == InventoryFile) writeBytes(p, scrambledText(std::string(1500, '\0')));
        else writeBytes(p, scrambledText(std::string(496, '\0')));
    }
};

class SymlinkTest : public FileEdgeTest, public ::testing::WithParamInterface<LinkCase> {};

// Each data file is a link into another folder (a synced one, say).
TEST_P(SymlinkTest, SaveWritesTheTargetAndKeepsTheLink) {
    makeWorkFolders();
    fs::create_directories(path("dailytask/2026/12"));
    for (const char* rel : DataFiles) {
        std::string target = root + "/synced/" + fs::path(rel).filename().string();
        putFile(target, rel);
        fs::path link = path(rel);
        fs::path to = GetParam().relative ? fs::relative(target, link.parent_path()) : fs::path(target);
        fs::create_symlink(to, link);
    }
    std::vector<ino_t> before;
    for (const char* rel : DataFiles) before.push_back(inodeOf(path(rel)));

    changeAndSaveAll();
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string link = path(DataFiles[i]);
        SCOPED_TRACE(DataFiles[i]);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_NE(inodeOf(link), before[i]);  // the target was replaced by the save
        for (const auto& name : folderEntries(fs::path(link).parent_path().string()))
            EXPECT_EQ(name.find(".saving-"), std::string::npos) << name;
    }
    EXPECT_EQ(folderEntries(root + "/synced"),
              (std::vector<std::string>{"2026-12.ats", "DailyTask_2026-12-13.pm2", "InvList.txt"}));
    EXPECT_EQ(unscrambledText(readAll(root + "/synced/DailyTask_2026-12-13.pm2").substr(0, 10)), "Saved task");
}

INSTANTIATE_TEST_SUITE_P(Links, SymlinkTest,
                         ::testing::Values(LinkCase{"Absolute", false}, LinkCase{"Relative", true}),
                         [](const auto& info) { return std::string(info.param.name); });

class FileModeTest : public FileEdgeTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(FileModeTest, SaveKeepsThePermissionBitsAndOwner) {
    const ModeCase& c = GetParam();
    Umask mask(027);
    makeWorkFolders();
    fs::create_directories(path("dailytask/2026/12"));
    const bool asRoot = ::geteuid() == 0;
    for (const char* rel : DataFiles) {
        if (c.mode == 0) continue;
        putFile(path(rel), rel);
        ASSERT_EQ(::chmod(path(rel).c_str(), c.mode), 0);
        if (asRoot) {
            ASSERT_EQ(::chown(path(rel).c_str(), 65534, 65534), 0);  // another user's file
        }
    }
    changeAndSaveAll();
    EXPECT_TRUE(boxes.empty());
    for (const char* rel : DataFiles) {
        SCOPED_TRACE(rel);
        const mode_t expected = c.mode == 0 ? 0666 & ~027 : c.mode;  // a new file: the umask decides
        EXPECT_EQ(modeOf(path(rel)) & 07777, expected);
        EXPECT_TRUE(S_ISREG(modeOf(path(rel))));
        if (asRoot && c.mode != 0) {
            EXPECT_EQ(ownerOf(path(rel)), 65534u);
        }
    }
    EXPECT_EQ(unscrambledText(readAll(path(TodayFile)).substr(0, 10)), "Saved task");
}

INSTANTIATE_TEST_SUITE_P(Modes, FileModeTest,
                         ::testing::Values(ModeCase{"OwnerOnly0600", 0600}, ModeCase{"GroupReads0640", 0640},
                                           ModeCase{"Everyone0666", 0666}, ModeCase{"NewFiles", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

class MissingFolderTest : public FileEdgeTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(MissingFolderTest, SaveMakesTheFoldersOrNamesWhyNot) {
    const FolderCase& c = GetParam();
    makeWorkFolders();
    startProgram();
    type("Task");
    if (c.removed) fs::remove_all(path(c.removed));
    if (c.madeFile) writeBytes(path(c.madeFile), "in the way");
    ctrl('s');
    EXPECT_EQ(plat::currentDir(), work);
    if (c.saved) {
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        EXPECT_FALSE(a().sheetModified);
        EXPECT_EQ(readAll(path(TodayFile)).size(), 1766u);
        command(CmdExit);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(readAll(path(MonthFile)).size(), 496u);
        return;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::string("Error Saving To-do Sheet\n\n") + path(TodayFile) + "\n(" + c.reason + ")");
    EXPECT_TRUE(a().sheetModified);
    // At Exit the save is tried again; staying open names no wrong cause.
    answers = {plat::IdYes, plat::IdOk};
    command(CmdExit);
    ASSERT_EQ(boxes.size(), 4u);  // prompt, the save's message, staying open
    EXPECT_EQ(boxes[2].text, boxes[0].text);
    EXPECT_EQ(boxes[3].text.find("disk"), std::string::npos) << boxes[3].text;
    EXPECT_FALSE(a().destroyed);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, MissingFolderTest,
    ::testing::Values(
        FolderCase{.name = "DailytaskRemoved", .removed = "dailytask", .madeFile = nullptr, .saved = true, .reason = ""},
        FolderCase{.name = "StatsRemoved", .removed = "stats", .madeFile = nullptr, .saved = true, .reason = ""},
        FolderCase{.name = "MonthFolderRemoved", .removed = "dailytask/2026", .madeFile = nullptr, .saved = true,
                   .reason = ""},
        FolderCase{.name = "DailytaskIsAFile", .removed = "dailytask", .madeFile = "dailytask", .saved = false,
                   .reason = "Not a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

class DamagedSheetTest : public FileEdgeTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedSheetTest, OneMessageNamesTheFileAndTheSkippedMarks) {
    const DamageCase& c = GetParam();
    makeWorkFolders();
    TaskFixture sheet;
    for (std::size_t r = 0; r < c.marks.size(); ++r) sheet.text.push_back("Task " + std::to_string(r));
    sheet.marks = c.marks;
    const std::string file = c.byOpen ? path("dailytask/2026/12/DailyTask_2026-12-1.pm2") : path(TodayFile);
    writeBytes(file, sheet.bytes());
    startProgram();
    if (c.byOpen) {
        filesToOpen = {file};
        command(CmdOpen);
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Klemmora");
    EXPECT_EQ(boxes[0].flags & plat::MbIconMask, plat::MbIconWarning);
    EXPECT_NE(boxes[0].text.find(file + "\n"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find(c.skipped), std::string::npos) << boxes[0].text;
    EXPECT_EQ(a().tally.pomodoroCount, c.pomodoros);
    for (int r = 0; r < 25; ++r) EXPECT_LE(a().todo.scores.count[r], 8);
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, DamagedSheetTest,
    ::testing::Values(DamageCase{.name = "TenMarksAtStart", .byOpen = false, .marks = {"xxxxxxxxxx"},
                                 .skipped = "\nline 1: 2 marks\n", .pomodoros = 8},
                      DamageCase{.name = "TwoLinesAtStart", .byOpen = false, .marks = {"x'x'x'x'x'", "", "vxx"},
                                 .skipped = "\nline 1: 2 marks\nline 3: 2 marks\n", .pomodoros = 4},
                      DamageCase{.name = "AfterTheDoneMarkByOpen", .byOpen = true, .marks = {"xxvx"},
                                 .skipped = "\nline 1: 1 mark\n", .pomodoros = 2}),
    [](const auto& info) { return std::string(info.param.name); });
