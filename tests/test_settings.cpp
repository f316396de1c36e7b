// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store, the start counter and the Settings dialog.
#include "app/core/dispatch.h"
#include "app/core/startup.h"
#include "app/dialogs/settings.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/store.h"
#include "tests/harness.h"

namespace {

// Follows settings between the store, the running program and the Settings dialog. Tests seed the
// store with plat::storeWrite calls before the program starts, because the start is where the
// values are read, then compare a().settings with the text that stored() gives back. Dialog tests
// put a callback into dialogScript before they send CmdSettings, since it plays the user while
// that command runs. Message boxes raised on the way are collected in boxes.
class SettingsTest : public KlemmoraTest {
protected:
    void SetUp() override {
        KlemmoraTest::SetUp();
        makeWorkFolders();
    }
    // Opens the Settings dialog and answers it with the given fields, then OK.
    void answerDialog(const std::map<int, std::string>& texts, int button = plat::IdOk) {
        // The fields and the button are captured by copy, so the script stays usable after this
        // call has returned.
        dialogScript = [texts, button](plat::Dialog& d) {
            // Only the listed fields are overwritten; the others keep what the dialog filled in,
            // so a test names just what the user changes.
            for (const auto& [id, t] : texts) d.texts[id] = t;
            d.press(button);
            if (button == plat::IdOk && d.result != plat::IdOk) d.press(plat::IdCancel);  // a refused OK: the user gives up
            return d.result;
        };
        command(CmdSettings);
    }
};

}  // namespace

TEST_F(SettingsTest, FirstStartWritesEveryDefault) {
    startProgram();
    EXPECT_EQ(stored("settings/playalarm"), "off");
    EXPECT_EQ(stored("settings/playticking"), "off");
    EXPECT_EQ(stored("settings/pomtimerminutes"), "25");
    EXPECT_EQ(stored("settings/breaktimerminutes"), "0");
    EXPECT_EQ(stored("settings/tmrwndx"), "0");
    EXPECT_EQ(stored("settings/tmrwndy"), "0");
    EXPECT_EQ(stored("settings/skin"), "classic");
    EXPECT_EQ(stored("settings/font"), "Bradley Hand ITC");
    EXPECT_EQ(a().settings.pomtimerminutes, 25u);
    EXPECT_FALSE(a().settings.playalarm);
}

// A missing font must reach both memory and the store, while the three texts and the number
// already there survive the start.
TEST_F(SettingsTest, MissingValuesAreWrittenBackOthersKept) {
    plat::storeWriteString("settings/skin", "white");
    plat::storeWriteString("settings/playalarm", "on");
    plat::storeWriteString("settings/playticking", "On");
    plat::storeWriteNumber("settings/pomtimerminutes", 30);
    startProgram();
    EXPECT_EQ(a().settings.skin, "white");
    EXPECT_EQ(a().settings.font, "Bradley Hand ITC");
    EXPECT_EQ(stored("settings/font"), "Bradley Hand ITC");
    EXPECT_TRUE(a().settings.playalarm);
    EXPECT_FALSE(a().settings.playticking) << "only the exact text on switches a sound on";
    EXPECT_EQ(a().settings.pomtimerminutes, 30u);
}

TEST_F(SettingsTest, OddStoredValuesAreSurvived) {
    plat::storeWriteString("settings/pomtimerminutes", "twenty");
    plat::storeWriteString("settings/tmrwndx", "-100");
    // This fits an unsigned 32-bit number but is above the signed maximum of 2147483647; the
    // position falls back to 0.
    plat::storeWriteNumber("settings/tmrwndy", 4000000000u);
    // Longer than the program keeps: 200 characters are cut to the first 31 when read.
    plat::storeWriteString("settings/skin", std::string(200, 's'));
    // An empty text counts as present, so the default face does not replace it as it does for a
    // missing key.
    plat::storeWriteString("settings/font", "");
    startProgram();
    EXPECT_EQ(a().settings.pomtimerminutes, 25u) << "a value that is no number reads as its default";
    EXPECT_EQ(stored("settings/pomtimerminutes"), "twenty") << "and stays in the store for the user to put right";
    EXPECT_EQ(a().settings.tmrwndx, 0u) << "a negative position is beyond the screen";
    EXPECT_EQ(a().settings.tmrwndy, 0u);
    EXPECT_EQ(a().settings.skin, std::string(31, 's'));
    EXPECT_EQ(a().settings.font, "");
}

// Numbers edited by hand read as plain decimal; one that is not a number or
// out of its range reads as its default, with a line
// in the event log, and stays in the store as the user wrote it, also after
// the program has ended. The range is what the countdown can run and show.
TEST_F(SettingsTest, HandWrittenNumbersAreDecimalAndBadOnesAreLeftAlone) {
    // Leading zeros must not switch to octal: "030" gives 30, not 24, and "019" is valid. The
    // stored range is wider than the dialog's, so 19 minutes is read as it stands although the
    // dialog refuses it. Zero is out of range for the Pomodoro, yet it is the default for the
    // break.
    const struct {
        const char* name;
        const char* text;
        std::uint32_t read;
        const char* note;  // what the log says, nullptr when it says nothing
    } rows[] = {
        {"pomtimerminutes", "030", 30, nullptr},
        {"pomtimerminutes", " 45 ", 45, nullptr},
        {"pomtimerminutes", "0x10", 25, "Setting pomtimerminutes is not a number, 25 used"},
        {"pomtimerminutes", "-3", 25, "Setting pomtimerminutes is out of range, 25 used"},
        {"pomtimerminutes", "19", 19, nullptr},
        {"pomtimerminutes", "0", 25, "Setting pomtimerminutes is out of range, 25 used"},
        {"pomtimerminutes", "100", 25, "Setting pomtimerminutes is out of range, 25 used"},
        {"pomtimerminutes", "", 25, "Setting pomtimerminutes is not a number, 25 used"},
        {"breaktimerminutes", "019", 19, nullptr},
        {"breaktimerminutes", "99", 99, nullptr},
        {"breaktimerminutes", "100", 0, "Setting breaktimerminutes is out of range, 0 used"},
        {"breaktimerminutes", "5 min", 0, "Setting breaktimerminutes is not a number, 0 used"},
        {"tmrwndx", "010", 10, nullptr},
        {"tmrwndx", "1e3", 0, "Setting tmrwndx is not a number, 0 used"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.name) + "=" + r.text);
        plat::storeWriteString(std::string("settings/") + r.name, r.text);
        plat::storeSync();
        // A new App for each row starts with its own settings and log, so a line noted for an
        // earlier row cannot satisfy this one.
        app = std::make_unique<App>();
        startProgram();
        // Any name other than the first two reads tmrwndx, so a row for a further setting needs
        // its own branch here.
        std::uint32_t read = std::string(r.name) == "pomtimerminutes"     ? a().settings.pomtimerminutes
                             : std::string(r.name) == "breaktimerminutes" ? a().settings.breaktimerminutes
                                                                           : a().settings.tmrwndx;
        EXPECT_EQ(read, r.read);
        bool noted = false;
        // The null test comes first because comparing a std::string with a null pointer is
        // undefined.
        for (const auto& line : a().log.lines) noted = noted || (r.note && line == r.note);
        EXPECT_EQ(noted, r.note != nullptr);
        // The program ends before the store is checked, so a write made on the way out would show
        // up too.
        command(CmdExit);
        EXPECT_EQ(stored((std::string("settings/") + r.name).c_str()), r.text);
        // Puts the default back, 25 for the name that starts with p and 0 for the others, so a bad
        // text does not carry over into later rows.
        plat::storeWriteNumber(std::string("settings/") + r.name, r.name[0] == 'p' ? 25 : 0);
    }
}

TEST_F(SettingsTest, StartCounterCountsAndArmsTheChecks) {
    startProgram();
    EXPECT_EQ(stored("sgcn"), "1");
    restartProgram();
    restartProgram();
    EXPECT_EQ(stored("sgcn"), "3");
    // Sets the count just below the mark, so the next start is the 5th without running those
    // between.
    plat::storeWriteNumber("sgcn", 4);
    a().update.updateCheckDue = false;
    // Destroys the old App before the new one is built; assigning make_unique alone would have
    // both alive for a moment.
    app.reset();
    app = std::make_unique<App>();
    startProgram();
    EXPECT_TRUE(a().update.updateCheckDue.load()) << "the 5th start arms the update check";
}

// Both ends of each range are tried with the values just outside: 19 and 46 around 20 to 45, and
// 19 against 20 for the break. An empty break is accepted as 0.
TEST_F(SettingsTest, DialogRanges) {
    struct Case {
        const char* pom;
        const char* brk;
        bool accepted;
        const char* message;
    } cases[] = {
        {"20", "0", true, nullptr},
        {"45", "19", true, nullptr},
        {"19", "0", false, "Minutes for a Pomodoro\nmust be within [20:45]"},
        {"46", "0", false, "Minutes for a Pomodoro\nmust be within [20:45]"},
        {"abc", "0", false, "Minutes for a Pomodoro\nmust be within [20:45]"},
        {"30", "20", false, "Minutes for Break-Time\nmust be less than 20"},
        {"30", "", true, nullptr},
    };
    startProgram();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pom) + "/" + c.brk);
        boxes.clear();
        a().settings.pomtimerminutes = 25;
        // A break of 5 differs from every entry in the table, so finding it afterwards proves that
        // a refused OK stored nothing.
        a().settings.breaktimerminutes = 5;
        std::string field1006, field1009;
        dialogScript = [&](plat::Dialog& d) {
            d.texts[plat::dlg::SettingsPomodoro] = c.pom;
            d.texts[plat::dlg::SettingsBreak] = c.brk;
            bool closed = d.press(plat::IdOk);
            // Read after the press, because a refused OK replaces the bad entry in the field: "19"
            // becomes "25", and a break of "20" becomes "0".
            field1006 = d.texts[plat::dlg::SettingsPomodoro];
            field1009 = d.texts[plat::dlg::SettingsBreak];
            // A refused OK leaves the dialog open, so it has to be cancelled to end with a result.
            if (!closed) d.press(plat::IdCancel);
            return d.result;
        };
        command(CmdSettings);
        if (c.accepted) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(a().settings.pomtimerminutes, std::stoul(c.pom));
            // std::stoul throws on an empty text, so the empty break is compared with 0 directly.
            EXPECT_EQ(a().settings.breaktimerminutes, std::string(c.brk).empty() ? 0u : std::stoul(c.brk));
        } else {
            // Stops the test here when the count is wrong, since the next lines index boxes[0].
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.message);
            EXPECT_EQ(boxes[0].caption, "Value entered out of range");
            EXPECT_EQ(boxes[0].flags & plat::MbIconMask, plat::MbIconWarning);
            EXPECT_EQ(a().settings.breaktimerminutes, 5u) << "a refused OK keeps the break";
            // The message tells which field was refused, and only that one is checked for its
            // replacement.
            if (std::string(c.message).find("Pomodoro") != std::string::npos) EXPECT_EQ(field1006, "25");
            else EXPECT_EQ(field1009, "0");
        }
    }
}

TEST_F(SettingsTest, DialogShowsTheStoredValuesAndMatchesEntriesByPrefix) {
    // Neither text is a full entry: "WHI" finds "white" and "times" finds "Times New Roman", so
    // case is ignored as well as the missing end.
    plat::storeWriteString("settings/skin", "WHI");
    plat::storeWriteString("settings/font", "times");
    plat::storeWriteString("settings/playticking", "on");
    startProgram();
    plat::Dialog seen;
    dialogScript = [&](plat::Dialog& d) {
        // Copied before Cancel, so the checks below see the dialog as it opened and can run after
        // it has closed.
        seen = d;
        d.press(plat::IdCancel);
        return d.result;
    };
    command(CmdSettings);
    EXPECT_EQ(seen.templateName, "DLG_SETTINGS");
    EXPECT_EQ(seen.texts[plat::dlg::SettingsSkin], "white");
    EXPECT_EQ(seen.texts[plat::dlg::SettingsFont], "Times New Roman");
    EXPECT_FALSE(seen.checks[plat::dlg::SettingsAlarm]);
    EXPECT_TRUE(seen.checks[plat::dlg::SettingsTicking]);
    EXPECT_EQ(seen.texts[plat::dlg::SettingsPomodoro], "25");
}

TEST_F(SettingsTest, OkSavesAndReskinsOnlyWhenSkinOrFontChanged) {
    startProgram();
    // Leaving the To-do Sheet makes a re-skin visible, because it brings that page back; staying
    // on the inventory page shows that none took place.
    lclick(594, 14);  // to the inventory page
    answerDialog({{plat::dlg::SettingsPomodoro, "30"}});
    EXPECT_EQ(stored("settings/pomtimerminutes"), "30");
    EXPECT_EQ(a().view.currentPage, PageInventory) << "nothing to re-skin";

    answerDialog({{plat::dlg::SettingsFont, "Arial"}});
    EXPECT_EQ(stored("settings/font"), "Arial");
    EXPECT_EQ(a().view.currentPage, PageTodo) << "a new face redraws the To-do Sheet";

    answerDialog({{plat::dlg::SettingsSkin, "blue"}, {plat::dlg::SettingsPomodoro, "40"}}, plat::IdCancel);
    EXPECT_EQ(stored("settings/skin"), "classic") << "Cancel saves nothing";
    // The 30 saved by the first OK is still in force, not the 40 typed before Cancel.
    EXPECT_EQ(a().settings.pomtimerminutes, 30u);
}

TEST_F(SettingsTest, MissingWorkDirShowsOneBoxAndUsesTheDataFolder) {
    // A settings file without "wkdir"; with no file at all the start prepares one.
    // The offline copy of the site is no contact: the box names the home page.
    plat::storeWriteNumber("sgcn", 2);
    plat::storeWriteString("website", "file:///home/u/Klemmora/site");
    plat::storeSync();
    startupLoad(a());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ERROR");
    EXPECT_EQ(boxes[0].text,
              "Error reading set-up infos.\nLaunch setup again to fix this problem,\nor contact "
              "https://klemmora.org/");
    EXPECT_FALSE(boxes[0].owned);
    EXPECT_EQ(a().workDir, root + "/data/Klemmora");
}

// An empty store gives -96. Once any key exists, -95 covers both an unknown name and a text too
// long for the limit: 100 characters fail at 64 and pass at 200 with result 0.
TEST_F(SettingsTest, ReadSetupValueResults) {
    std::string v;
    EXPECT_EQ(readSetupValue("wkdir", v, 64), -96) << "no key at all";
    plat::storeWriteString("wkdir", std::string(100, 'd'));
    EXPECT_EQ(readSetupValue("nothere", v, 64), -95);
    EXPECT_EQ(readSetupValue("wkdir", v, 64), -95) << "longer than the buffer";
    EXPECT_EQ(readSetupValue("wkdir", v, 200), 0);
    EXPECT_EQ(v, std::string(100, 'd'));
}
