// SPDX-License-Identifier: GPL-3.0-or-later
// The event log and the check-up report.
#include <cstdio>
#include <filesystem>
#include <regex>

#include "app/core/dispatch.h"
#include "platform/dialogs.h"
#include "platform/services.h"
#include "tests/harness.h"

namespace {

// Runs the check-up command against a program started at a fixed minute, then compares three
// results: the log lines held in memory, the report file on disk and the message boxes the harness
// collected. The dialog is answered by a script, so the note and the button pressed are chosen by
// each test.
class CheckUpTest : public KlemmoraTest {
protected:
    void SetUp() override {
        KlemmoraTest::SetUp();
        makeWorkFolders();
        // Set before the program starts, because the start-up lines already carry this time and
        // the report's name is built from it.
        setClock(2011, 6, 3, 9, 5);
        startProgram();
    }
    void checkUp(const std::string& note, int button = plat::dlg::NoteSave) {
        // Captures by copy: the script is stored and runs only once the command opens the dialog.
        dialogScript = [note, button](plat::Dialog& d) {
            d.texts[plat::dlg::NoteText] = note;
            d.press(button);
            return d.result;
        };
        command(CmdCheckUp);
    }
    // Year, month and day stand unpadded, hour and minute with two digits: 2011, 6, 3 at 9:05
    // gives 201163_0905.
    std::string reportPath() { return path("201163_0905_Klemmorav1.5.1.txt"); }
};

}  // namespace

TEST_F(CheckUpTest, StartUpLinesComeInOrder) {
    const auto& l = a().log.lines;
    // A missing line gives the log's size, so the assertion below stops the test before anything
    // is read past the end.
    auto at = [&](const std::string& s) { return std::find(l.begin(), l.end(), s) - l.begin(); };
    auto klem = at("Klemmora");
    ASSERT_LT(klem + 2, static_cast<long>(l.size()));
    // The build's time as the compiler writes a date: "built on May 10 2010 21:00:43".
    EXPECT_TRUE(std::regex_match(l[klem + 1], std::regex("built on [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-5][0-9]")))
        << l[klem + 1];
    EXPECT_EQ(l[klem + 2], " ----   2011-6-3, ore 09:05   ----");
    plat::OsInfo os = plat::osInfo();
    ASSERT_TRUE(os.ok);
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[l.size() - 2].rfind(os.name + " ver ", 0), 0u);
    int major = 0, minor = 0;
    // Only the first two numbers count: a release of "5.15.0" gives 5 and 15.
    ASSERT_EQ(std::sscanf(os.release.c_str(), "%d.%d", &major, &minor), 2) << os.release;
    EXPECT_EQ(l[l.size() - 2],
              os.name + " ver " + std::to_string(major) + "." + std::to_string(minor) + " - " + os.servicePack);
    EXPECT_EQ(l.back().rfind("(Build ", 0), 0u);
    EXPECT_EQ(l.back().back(), ' ');
}

TEST_F(CheckUpTest, ReportHoldsTheNoteTheSeparatorAndEveryLine) {
    command(2003);  // an unknown command leaves "cmd?"
    checkUp("printer jammed");
    std::string expected = "printer jammed\r\n--------------------------------\r\n\r\n";
    // Built from the log after the command has run, so a line logged once the report was written
    // would make the two differ.
    for (const auto& line : a().log.lines) expected += line + "\r\n";
    EXPECT_EQ(readAll(reportPath()), expected);
    EXPECT_NE(expected.find("cmd?\r\n"), std::string::npos);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Log file saved");
    EXPECT_EQ(boxes[0].text, "Check-up results saved in 201163_0905_Klemmorav1.5.1.txt\n\nPlease send this file to "
                             "support@klemmora.org\nThat will help us to fix new bugs.\n\nThank you.");
    EXPECT_EQ(boxes[0].flags, plat::MbOk);
}

TEST_F(CheckUpTest, EmptyAndLongNotes) {
    checkUp("");
    EXPECT_EQ(readAll(reportPath()).rfind("\r\n--------------------------------\r\n\r\n", 0), 0u);
    // The clock has not moved, so this report has the same name as the one before; of the 70
    // characters 60 are kept.
    checkUp(std::string(70, 'n'));
    EXPECT_EQ(readAll(reportPath()).rfind(std::string(60, 'n') + "\r\n---", 0), 0u) << "same minute: replaced";
}

TEST_F(CheckUpTest, CancelWritesNothing) {
    checkUp("never mind", plat::dlg::NoteCancel);
    EXPECT_FALSE(std::filesystem::exists(reportPath()));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CheckUpTest, UnwritableFolderSaysSo) {
    // Without its folder the report file cannot be created.
    std::filesystem::remove_all(work);
    checkUp("note");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error CreateFile!");
    EXPECT_EQ(boxes[0].caption, "Error");
    // The mask leaves out the button bits; only the icon is compared.
    EXPECT_EQ(boxes[0].flags & plat::MbIconMask, plat::MbIconWarning);
}

TEST_F(CheckUpTest, UnknownCommandsAreLoggedSilentOnesAreNot) {
    auto before = a().log.lines.size();
    for (int id : {1102, 2000, 2001, 2002, 2004, 2005, 2006, 2007, 2009, 2010, 2011}) command(id);
    EXPECT_EQ(a().log.lines.size(), before);
    command(2003);
    command(4242);
    // One line for each of the two unknown commands.
    ASSERT_EQ(a().log.lines.size(), before + 2);
    EXPECT_EQ(a().log.lines.back(), "cmd?");
}
