// SPDX-License-Identifier: GPL-3.0-or-later
// The first start on an account without a settings file prepares the
// working directory by itself, the same way klemmora-setup does.
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "app/core/startup.h"
#include "platform/store.h"
#include "tests/harness.h"
#include "tests/world/child_process.h"

namespace fs = std::filesystem;

namespace {

// Every file under a folder: its relative path, mode and bytes.
std::map<std::string, std::string> treeOf(const std::string& top) {
    std::map<std::string, std::string> tree;
    for (const auto& e : fs::recursive_directory_iterator(top)) {
        std::string rel = fs::relative(e.path(), top).string();
        struct stat st{};
        stat(e.path().c_str(), &st);
        tree[rel] = std::to_string(st.st_mode) + ":" + (e.is_regular_file() ? readAll(e.path().string()) : "");
    }
    return tree;
}

std::string without(std::string text, const std::string& part) {
    for (std::size_t at; (at = text.find(part)) != std::string::npos;) text.erase(at, part.size());
    return text;
}

}  // namespace

class FirstStartTest : public KlemmoraTest {
protected:
    std::string dataWork() const { return root + "/data/Klemmora"; }
    void startWithoutSetUp() {
        startupLoad(a());
        ASSERT_TRUE(createMainWindowSequence(a()));
    }
};

TEST_F(FirstStartTest, PreparesTheWorkingDirectorySilentlyAndGoesOn) {
    ASSERT_FALSE(fs::exists(config + "/Klemmora/klemmora.conf"));
    startWithoutSetUp();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(a().workDir, dataWork());
    EXPECT_EQ(stored("wkdir"), dataWork());
    EXPECT_EQ(stored("website"), "file://" + dataWork() + "/site");
    for (const char* dir : {"dailytask", "stats", "sound", "site"}) EXPECT_TRUE(fs::is_directory(dataWork() + "/" + dir)) << dir;
    EXPECT_GT(fs::file_size(dataWork() + "/sound/ding.wav"), 1000u);
    EXPECT_GT(fs::file_size(dataWork() + "/sound/ringin.wav"), 1000u);
    EXPECT_TRUE(fs::exists(dataWork() + "/site/index.html"));
    EXPECT_EQ(stored("sgcn"), "1") << "the start went on through the window's creation";
    // The prepared folder takes the data: the month file is saved at exit.
    restartProgram();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(fs::file_size(dataWork() + "/stats/2026-12.ats"), 496u);
}

// The set-up program, run for real on another account, makes the same tree
// and names it the same way.
TEST_F(FirstStartTest, MakesWhatTheSetUpProgramMakes) {
    startWithoutSetUp();
    const std::string other = root + "/other";
    ChildRun setup = runChild({KLEMMORA_SETUP_PROGRAM}, {"XDG_CONFIG_HOME", "XDG_DATA_HOME"},
                              {"XDG_CONFIG_HOME=" + other + "/config", "XDG_DATA_HOME=" + other + "/data"}, root);
    ASSERT_EQ(setup.code, 0) << setup.err;
    EXPECT_EQ(treeOf(other + "/data/Klemmora"), treeOf(dataWork()));
    plat::storeSync();
    std::string mine = without(readAll(config + "/Klemmora/klemmora.conf"), root + "/data");
    std::string theirs = without(readAll(other + "/config/Klemmora/klemmora.conf"), other + "/data");
    for (const char* value : {"wkdir=/Klemmora\n", "website=file:///Klemmora/site\n"}) {
        EXPECT_NE(theirs.find(value), std::string::npos) << theirs;
        EXPECT_NE(mine.find(value), std::string::npos) << mine;
    }
}

// Files already in the default folder (an earlier installation, say) stay.
TEST_F(FirstStartTest, KeepsWhatIsAlreadyThere) {
    writeBytes(dataWork() + "/sound/ding.wav", "my own tick");
    writeBytes(dataWork() + "/InvList.txt", std::string(1500, '\0'));
    startWithoutSetUp();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(readAll(dataWork() + "/sound/ding.wav"), "my own tick");
    EXPECT_GT(fs::file_size(dataWork() + "/sound/ringin.wav"), 1000u);
}

// A settings file without "wkdir" is a broken set-up: the box stays, and
// nothing is prepared behind the user's back.
TEST_F(FirstStartTest, ASettingsFileWithoutTheWorkingDirectoryKeepsTheBox) {
    plat::storeWriteNumber("sgcn", 4);
    plat::storeSync();
    startWithoutSetUp();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Error reading set-up infos.", 0), 0u);
    EXPECT_EQ(stored("wkdir"), "<missing>");
    EXPECT_FALSE(fs::exists(dataWork() + "/sound"));
}

// A default folder that cannot be made: still no box at start; the program
// runs, and the save at exit says what failed.
TEST_F(FirstStartTest, AFolderThatCannotBeMadeStillStarts) {
    writeBytes(root + "/data", "a file where the data folder should be");
    startWithoutSetUp();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(a().workDir, dataWork());
    restartProgram();
    ASSERT_FALSE(boxes.empty());
    const std::string& text = boxes.back().text;
    EXPECT_EQ(text.substr(0, text.find('\n')), "Error Opening Month Stats File!") << text;
}
