// SPDX-License-Identifier: GPL-3.0-or-later
// Help and About boxes, the maker's pages and the donation prompt.
#include <filesystem>

#include "app/core/dispatch.h"
#include "app/core/startup.h"
#include "app/dialogs/help.h"
#include "app/view/render.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/store.h"
#include "platform/surface.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "tests/harness.h"

namespace {

// Compared whole with a box's text, line breaks included, so donationBoxes finds no prompt once
// the program's wording differs in a single character.
constexpr const char* DonationText =
    "Klemmora is free!\n\nPlease consider donating a small amount\nto support its project.\n\nWant to know more?";

// Each test queues its input first, as a dialogScript or as entries in answers, then starts the
// program or sends a command, and afterwards reads what was recorded in dialogsShown, boxes and
// urlsOpened.
class HelpTest : public KlemmoraTest {
protected:
    void SetUp() override {
        KlemmoraTest::SetUp();
        makeWorkFolders();
    }
    // Presses the buttons in order and records after each whether the box closed.
    void pressInOrder(std::vector<int> ids, std::vector<bool>& closed) {
        // The script keeps its own copy of ids but refers to the caller's closed vector, which
        // must therefore live as long as a dialog can still run the script. Pressing stops at the
        // first button that ends the box, so closed can be shorter than ids.
        dialogScript = [ids, &closed](plat::Dialog& d) {
            for (int id : ids) {
                bool ended = d.press(id);
                closed.push_back(ended);
                if (ended) break;
            }
            return d.result;
        };
    }
    // A new program state on the same settings file, not yet started.
    void freshRun() {
        // A program that is still running is shut down in its normal order before its App is
        // released. The settings store is left as it is, which lets a test carry a start count
        // over into the next run.
        if (app->windowCreated && !app->destroyed) shutdownSequence(a());
        app.reset();
        plat::destroyMainWindow();
        plat::processEvents();
        app = std::make_unique<App>();
        // These lists belong to the fixture and outlive the App. Without clearing them, an answer
        // left unused by one run could go to the first box of the next, and old boxes and pages
        // would be counted again.
        boxes.clear();
        answers.clear();
        urlsOpened.clear();
    }
    // Filters by text, so other boxes shown during a start don't change the count.
    std::vector<plat::MessageBoxSpec> donationBoxes() {
        std::vector<plat::MessageBoxSpec> out;
        for (const auto& b : boxes)
            if (b.text == DonationText) out.push_back(b);
        return out;
    }
};

}  // namespace

TEST_F(HelpTest, TheAboutBoxClosesOnlyWithOk) {
    startProgram();
    std::vector<bool> closed;
    // The first two presses must leave the box open for the OK press to be reached. A box that
    // closed early would give a shorter list than the three entries expected below.
    pressInOrder({plat::IdCancel, plat::dlg::HelpWebsite, plat::IdOk}, closed);
    command(CmdAbout);
    EXPECT_EQ(dialogsShown, std::vector<std::string>{"AboutDlg"});
    EXPECT_EQ(closed, (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(urlsOpened.empty());
}

TEST_F(HelpTest, TheHelpBoxIgnoresEscapeAndGoToWebsiteOpensTheCommentPage) {
    startProgram();
    std::vector<bool> closed;
    // Four buttons are listed but three results are expected: the website button ends the box, so
    // the loop breaks before OK.
    pressInOrder({plat::IdCancel, plat::dlg::NoteText, plat::dlg::HelpWebsite, plat::IdOk}, closed);
    command(CmdQuickHelp);
    EXPECT_EQ(dialogsShown, std::vector<std::string>{"HELPDLG"});
    EXPECT_EQ(closed, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(urlsOpened, std::vector<std::string>{"https://klemmora.org/SendComment.html"});

    // The earlier script wrote into this same vector, so it is emptied before the box is opened a
    // second time. This time OK alone closes it, and no page may open.
    closed.clear();
    urlsOpened.clear();
    pressInOrder({plat::IdOk}, closed);
    command(CmdQuickHelp);
    EXPECT_EQ(closed, std::vector<bool>{true});
    EXPECT_TRUE(urlsOpened.empty());
}

TEST_F(HelpTest, EachLinkCommandOpensItsPageOfTheSite) {
    // The stored address ends in a slash while the expected ones have a single slash before the
    // page name, so joining the two must not double it.
    plat::storeWriteString("website", "file:///home/u/Klemmora/site/");
    startProgram();
    const std::pair<int, const char*> links[] = {
        {CmdComment, "/SendComment.html"},      {CmdDonate, "/klemmoradonate.html"},
        {CmdHelpScores, "/helpdelscore.html"},  {CmdHelpSettings, "/helpsettings.html"},
        {CmdBooks, "/suggestread.html"},        {CmdComingSoon, "/comingsoon.html"},
        {CmdTools, "/recommendedtools.html"},
    };
    for (const auto& [id, page] : links) {
        // Cleared for every command, so the comparison also fails when a command opens a second
        // page.
        urlsOpened.clear();
        command(id);
        EXPECT_EQ(urlsOpened, std::vector<std::string>{std::string("file:///home/u/Klemmora/site") + page}) << id;
    }
}

TEST_F(HelpTest, Command1000DarkensTheShownPageWithoutTouchingItsSkin) {
    startProgram();
    type("Darkened text");
    plat::Surface* page = surf(a(), PageTodo, FocusedPage);
    plat::Surface* skin = surf(a(), PageTodo, FocusedSkin);
    plat::Surface* dimmed = surf(a(), PageTodo, DimmedPage);
    // Mark a few pixels brighter than the skin, inside and outside the area.
    plat::Surface* white = plat::createSurface(10, 10);
    // The first two points lie inside the darkened area, (599, 894) being its last pixel. The
    // other two lie just outside: x = 59 is one column too far left and x = 600 one too far right.
    for (auto [x, y] : {std::pair{100, 200}, {599, 894}, {59, 200}, {600, 200}})
        plat::blit(page, x, y, 1, 1, white, 0, 0, plat::Rop::Copy);
    plat::destroySurface(white);
    auto snapshot = [](plat::Surface* s) {
        std::vector<std::uint32_t> v;
        for (int y = 0; y < SurfaceHeight; ++y)
            for (int x = 0; x < WindowWidth; ++x) v.push_back(plat::pixelAt(s, x, y));
        return v;
    };
    // Taken after the white pixels are drawn and before the command runs, so that the command is
    // the one thing between the two snapshots of the page.
    auto before = snapshot(page), skinBefore = snapshot(skin), dimmedBefore = snapshot(dimmed);
    dialogScript = [](plat::Dialog& d) {
        d.press(plat::IdOk);
        return d.result;
    };
    command(CmdAboutDark);
    EXPECT_EQ(dialogsShown, std::vector<std::string>{"AboutDlg"});
    auto after = snapshot(page);
    int changedInside = 0;
    for (int y = 0; y < SurfaceHeight; ++y)
        for (int x = 0; x < WindowWidth; ++x) {
            std::size_t i = static_cast<std::size_t>(y * WindowWidth + x);
            bool inside = x >= 60 && x < 600 && y >= 60 && y < 895;
            // Inside the area each pixel is combined bit by bit with the skin. White over a skin
            // of 0xC0C0C0 becomes 0xC0C0C0, and a pixel equal to the skin stays as it is, which is
            // why the brighter pixels are needed to see a change.
            std::uint32_t expected = inside ? (before[i] & skinBefore[i]) : before[i];
            // An ASSERT, since a wrong area would otherwise report a failure for every pixel in
            // it.
            ASSERT_EQ(after[i], expected) << x << "," << y;
            changedInside += after[i] != before[i];
        }
    EXPECT_GE(changedInside, 2);  // at least the two white pixels inside
    EXPECT_EQ(snapshot(skin), skinBefore);
    EXPECT_EQ(snapshot(dimmed), dimmedBefore);
}

TEST_F(HelpTest, DonationPromptAndUpdateArmingFollowTheStartCount) {
    struct Case {
        std::uint32_t start;
        bool asks;
        bool armed;
    };
    // Starts 28 and 140 = 5 × 28 ask, while their neighbours 27 and 29 don't. Starts 5 and 140 arm
    // the update check, so 140 shows both happening in one start.
    for (Case c : {Case{.start = 27, .asks = false, .armed = false}, Case{.start = 28, .asks = true, .armed = false},
                   Case{.start = 29, .asks = false, .armed = false}, Case{.start = 140, .asks = true, .armed = true},
                   Case{.start = 5, .asks = false, .armed = true}}) {
        SCOPED_TRACE(c.start);
        freshRun();
        // The start adds one to the stored count, so start 28 needs 27 here. It is written after
        // freshRun, when the earlier run can no longer store a count of its own.
        plat::storeWriteNumber("sgcn", c.start - 1);
        // The donation prompt is the first box of a start.
        answers.push_back(plat::IdYes);
        startProgram();
        auto asked = donationBoxes();
        // Must stop the test on a mismatch, because asked[0] is read below.
        ASSERT_EQ(asked.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(a().update.updateCheckDue.load(), c.armed);
        if (!c.asks) continue;
        EXPECT_EQ(asked[0].caption, "Klemmora - v1.5.1");
        EXPECT_EQ(asked[0].flags, plat::MbYesNo | plat::MbIconInformation);
        EXPECT_FALSE(asked[0].owned);
        EXPECT_EQ(urlsOpened, std::vector<std::string>{"https://klemmora.org/klemmoradonate.html"});
    }
}

TEST_F(HelpTest, NoToTheDonationOpensNothing) {
    // The coming start is number 56 = 2 × 28, one that asks.
    plat::storeWriteNumber("sgcn", 55);
    answers.push_back(plat::IdNo);
    startProgram();
    EXPECT_EQ(donationBoxes().size(), 1u);
    EXPECT_TRUE(urlsOpened.empty());
}

TEST_F(HelpTest, TheShippedSiteHasEveryLinkedPage) {
    std::string site = (std::filesystem::path(KLEMMORA_SOURCE_DIR) / "site").string();
    plat::storeWriteString("website", "file://" + site + "/");
    startProgram();
    for (int id : {CmdComment, CmdDonate, CmdHelpScores, CmdHelpSettings, CmdBooks, CmdComingSoon, CmdTools})
        command(id);
    // One page for each of the seven commands; a command that opened none or two would show here.
    ASSERT_EQ(urlsOpened.size(), 7u);
    for (const auto& url : urlsOpened) {
        ASSERT_EQ(url.rfind("file://" + site + "/", 0), 0u) << url;
        std::string page = readAll(url.substr(7));
        EXPECT_NE(page.find("<link rel=\"stylesheet\" href=\"style.css\">"), std::string::npos) << url;
        EXPECT_EQ(page.find("<script"), std::string::npos) << url;
        EXPECT_NE(page.find("support@klemmora.org"), std::string::npos) << url;
    }
    // None of the seven commands leads to these two files, so they are looked up directly.
    EXPECT_TRUE(std::filesystem::exists(site + "/index.html"));
    EXPECT_TRUE(std::filesystem::exists(site + "/style.css"));
}
