// SPDX-License-Identifier: GPL-3.0-or-later
// Something that cannot be read in place of a data file: a pipe, a folder,
// a link to a device, or a file the user has no rights to. A whole session runs in a process of
// its own (start, Open and Import of that path, typing, Ctrl+S, Exit), so a
// blocking open() shows up as a process that does not end. The file must be
// named in a message and come through the session exactly as it was, while
// the other files are still saved. The suite runs as root in CI, where every
// file is readable, so the session without rights runs as "nobody".
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness.h"
#include "tests/storage_fixtures.h"
#include "tests/world/child_process.h"

#ifndef KLEMMORA_FILES_CHILD
#error "KLEMMORA_FILES_CHILD names the helper program; tests/CMakeLists.txt defines it"
#endif

namespace fs = std::filesystem;

namespace {

constexpr uid_t NobodyId = 65534;
constexpr int SessionSeconds = 60;  // a session takes about a second; a hang never ends

enum class Kind { Pipe, Folder, NoRights, Device };

struct Case {
    const char* name;
    const char* file;  // relative to the working directory
    Kind kind;
};
// The case's name, not its bytes, in the test list and in failures.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const char* const TodayFile = "dailytask/2026/12/DailyTask_2026-12-13.pm2";
const char* const InventoryFile = "InvList.txt";
const char* const MonthFile = "stats/2026-12.ats";

// What stands at a path, to see that nothing about it changed.
struct Snapshot {
    bool there = false;
    mode_t mode = 0;
    ino_t inode = 0;
    uid_t owner = 0;
    std::string content;               // a regular file's bytes
    std::vector<std::string> entries;  // a folder's names
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshotOf(const std::string& path) {
    Snapshot s;
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return s;
    s.there = true;
    s.mode = st.st_mode;
    s.inode = st.st_ino;
    s.owner = st.st_uid;
    if (S_ISREG(st.st_mode)) s.content = readAll(path);  // root reads a file without rights
    if (S_ISDIR(st.st_mode)) s.entries = folderEntries(path);
    return s;
}

// Runs the session to its end; a session that hangs is killed.
Child runSession(const std::vector<std::string>& args, const ChildEnv& env, bool asNobody) {
    Child c = startChild(args, env, asNobody ? int(NobodyId) : NoUser);
    finishChild(c, SessionSeconds * 1000);
    return c;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
        out.push_back(text.substr(from, nl - from));
    return out;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& prefix, const std::string& part) {
    for (const auto& l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0 && l.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

class UnreadableFileTest : public KlemmoraTest, public ::testing::WithParamInterface<Case> {
protected:
    // A working directory with all three files, holding something.
    void makeFiles() {
        TaskFixture sheet;
        sheet.text = {"Task from the file"};
        sheet.marks = {"x"};
        writeBytes(path(TodayFile), sheet.bytes());
        std::string inventory(1500, '\0');
        inventory.replace(0, 12, "Backlog item");
        writeBytes(path(InventoryFile), scrambledText(inventory));
        std::string month(496, '\0');
        month[16 * 3 + 1] = 4;  // four Pomodoros on the 4th
        writeBytes(path(MonthFile), scrambledText(month));
    }

    void replaceWith(const std::string& p, Kind kind) {
        if (kind == Kind::NoRights) {
            ASSERT_EQ(::chmod(p.c_str(), 0), 0);
            return;
        }
        fs::remove(p);
        if (kind == Kind::Pipe) {
            ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
        }
        if (kind == Kind::Folder) writeBytes(p + "/kept.txt", "a file inside the folder");
        if (kind == Kind::Device) fs::create_symlink("/dev/zero", p);  // endless zeros
    }

    ChildEnv environment() const {
        return {{"HOME", "XDG_*", "QT_QPA_PLATFORM"},
                {"HOME=" + root, "XDG_DATA_HOME=" + root + "/data", "XDG_CACHE_HOME=" + root + "/cache",
                 "QT_QPA_PLATFORM=offscreen"}};
    }

    // Gives the whole test folder to "nobody", so that only the file
    // without rights is out of its reach.
    void handOverToNobody() {
        for (const auto& e : fs::recursive_directory_iterator(root)) ASSERT_EQ(::lchown(e.path().c_str(), NobodyId, NobodyId), 0);
        ASSERT_EQ(::lchown(root.c_str(), NobodyId, NobodyId), 0);
    }
};

TEST_P(UnreadableFileTest, NamedInAMessageAndUntouchedBySaveAndExit) {
    const Case& c = GetParam();
    makeWorkFolders();
    makeFiles();
    const std::string target = path(c.file);
    replaceWith(target, c.kind);
    const bool asNobody = c.kind == Kind::NoRights && ::geteuid() == 0;
    if (asNobody) handOverToNobody();
    const Snapshot before = snapshotOf(target);
    const auto folderBefore = folderEntries(fs::path(target).parent_path().string());

    Child s = runSession({KLEMMORA_FILES_CHILD, work, config, "2026", "12", "13", target}, environment(), asNobody);
    ASSERT_TRUE(s.outputEnded) << "the session hung; it printed:\n" << s.output;
    ASSERT_TRUE(WIFEXITED(s.status) && WEXITSTATUS(s.status) == 0) << s.output;
    const auto lines = linesOf(s.output);
    EXPECT_TRUE(hasLine(lines, "started", "")) << s.output;
    EXPECT_TRUE(hasLine(lines, "exited", "")) << s.output;

    // Named at start-up, with what keeps it safe.
    EXPECT_TRUE(hasLine(lines, "box: Error: This file could not be read:\\n\\n" + target + "\\n(", "does not save over it"))
        << s.output;
    // Open and Import of it fail at once with its name; a save never writes it.
    EXPECT_TRUE(hasLine(lines, "box: Error: Error opening Daily-Task file\\n\\n" + target, "")) << s.output;
    EXPECT_TRUE(hasLine(lines, "box: Error: Error importing Daily-Task file\\n\\n" + target, "")) << s.output;
    EXPECT_TRUE(hasLine(lines, "box: Error: Error Saving", target + "\\nwas not written")) << s.output;

    EXPECT_EQ(snapshotOf(target), before);
    EXPECT_EQ(folderEntries(fs::path(target).parent_path().string()), folderBefore);

    // The other files were saved as usual.
    const std::string file = c.file;
    if (file != TodayFile) {
        EXPECT_EQ(unscrambledText(readAll(path(TodayFile)).substr(0, 24)), "Typed Task from the file");
    }
    if (file != InventoryFile) {
        EXPECT_EQ(unscrambledText(readAll(path(InventoryFile))).substr(0, 12), "Backlog item");
    }
    if (file != MonthFile) {
        EXPECT_EQ(unscrambledText(readAll(path(MonthFile)))[16 * 3 + 1], 4);
        // Today's record counts the Pomodoro on today's sheet when it was read.
        EXPECT_EQ(unscrambledText(readAll(path(MonthFile)))[16 * 12 + 1], file == TodayFile ? 0 : 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableFileTest,
    ::testing::Values(Case{"TodaysSheetIsAPipe", TodayFile, Kind::Pipe}, Case{"TodaysSheetIsAFolder", TodayFile, Kind::Folder},
                      Case{"TodaysSheetWithoutRights", TodayFile, Kind::NoRights},
                      Case{"InventoryIsAPipe", InventoryFile, Kind::Pipe},
                      Case{"InventoryIsAFolder", InventoryFile, Kind::Folder},
                      Case{"InventoryWithoutRights", InventoryFile, Kind::NoRights},
                      Case{"InventoryLinksToADevice", InventoryFile, Kind::Device},
                      Case{"MonthFileIsAPipe", MonthFile, Kind::Pipe}, Case{"MonthFileIsAFolder", MonthFile, Kind::Folder},
                      Case{"MonthFileWithoutRights", MonthFile, Kind::NoRights}),
    [](const auto& info) { return std::string(info.param.name); });
