// SPDX-License-Identifier: GPL-3.0-or-later
// The sheet's faces against the room the page layout gives their texts:
// every face the Settings dialog offers, drawn by whatever stands in for it
// here, keeps the headings clear of the file title, the day numbers apart
// and the statistics legend inside the window.
#include <cstdio>
#include <string>
#include <vector>

#include "app/core/dispatch.h"
#include "app/marks/scores.h"
#include "app/view/buttons.h"
#include "app/view/pages.h"
#include "app/view/render.h"
#include "app/view/stats_page.h"
#include "platform/dialogs.h"
#include "platform/store.h"
#include "platform/surface.h"
#include "platform/testing.h"
#include "tests/harness.h"

namespace {

// Columns of the day numbers in the upper charts, as the page lays them out.
int dayColumn(int day) { return 65 + 470 * (day - 1) / 31; }

std::string twoDigits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%2d", n);
    return buf;
}

class FontFitTest : public KlemmoraTest {
protected:
    void SetUp() override {
        KlemmoraTest::SetUp();
        makeWorkFolders();
    }
    // The faces the Settings dialog offers, read from the dialog itself.
    std::vector<std::string> offeredFaces() {
        std::vector<std::string> faces;
        dialogScript = [&faces](plat::Dialog& d) {
            faces = d.lists[1008];
            d.press(plat::IdCancel);
            return d.result;
        };
        command(CmdSettings);
        dialogScript = nullptr;
        return faces;
    }
    void startWithFace(const std::string& face) {
        plat::storeWriteString("settings/font", face);
        a().settings.font = face;  // what the running program stores at exit
        restartProgram();
    }
};

}  // namespace

// Prints each offered face's measured widths against the layout's limits.
TEST_F(FontFitTest, EveryOfferedFaceKeepsTheLayout) {
    startProgram();
    std::vector<std::string> faces = offeredFaces();
    ASSERT_EQ(faces.size(), 4u);
    std::printf("%-17s %-34s %8s %8s %8s %8s %8s\n", "face", "bold 20 drawn as", "heading", "day gap", "legend",
                "tally", "title");
    std::printf("%-17s %-34s %8s %8s %8s %8s %8s\n", "limit", "", "<=208", ">=3", "<=664", "<=556", "<=450");
    for (const std::string& face : faces) {
        SCOPED_TRACE(face);
        startWithFace(face);
        const PageGraphics& g = a().gfx;
        int heading = TextLeft + plat::textWidth(g.boldFont, TodoHeading);
        int gap = 99;
        for (int day = 1; day < 31; ++day)
            gap = std::min(gap, dayColumn(day + 1) - dayColumn(day) - plat::textWidth(g.tinyFont, twoDigits(day)));
        int legend = 540 + plat::textWidth(g.smallFont, "=(Not done/started)%");
        int tally = 456 + plat::textWidth(g.smallFont, "bad poms: 100%");
        int title = FileTitleLeft + plat::textWidth(g.smallFont, "DailyTask_2026-12-28.pm2");
        std::printf("%-17s %-34s %8d %8d %8d %8d %8d\n", face.c_str(), plat::fontDescription(g.boldFont).c_str(),
                    heading, gap, legend, tally, title);
        std::printf("%-17s   20: %s, 17: %s, 12: %s\n", "", plat::fontDescription(g.sheetFont).c_str(),
                    plat::fontDescription(g.smallFont).c_str(), plat::fontDescription(g.tinyFont).c_str());
        EXPECT_LE(heading, FileTitleLeft - HeadingTitleGap);
        EXPECT_GE(gap, DayNumberGap);
        EXPECT_LE(legend, WindowWidth - LegendMargin);
        EXPECT_LE(tally, 556);
        EXPECT_LE(title, FileTitleLeft + FileTitleWidth);
        // The handwriting keeps its own width: no fit of another font narrows it.
        EXPECT_NE(plat::fontDescription(g.sheetFont).find("stretch 100%"), std::string::npos);
    }
}

namespace {

// Columns of [x0, x1) in which some pixel of rows [y0, y1) differs between two pictures.
std::vector<int> inkColumns(const plat::Surface* pic, const plat::Surface* clean, int x0, int x1, int y0, int y1) {
    std::vector<int> cols;
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y)
            if (plat::pixelAt(pic, x, y) != plat::pixelAt(clean, x, y)) {
                cols.push_back(x);
                break;
            }
    return cols;
}

// A picture of one page's clean skin with only the given texts drawn on it.
struct Drawing {
    const char* text;
    plat::Font* font;
    int x, y;
};
plat::Surface* cleanWith(App& a, int page, std::initializer_list<Drawing> texts, int width = WindowWidth) {
    plat::Surface* s = plat::createSurface(width, SurfaceHeight);
    plat::blit(s, 0, 0, WindowWidth, SurfaceHeight, surf(a, page, FocusedSkin), 0, 0, plat::Rop::Copy);
    for (int i = 0; i < 11; ++i) {  // the buttons are on the page, not on its skin
        const plat::Rect& r = WindowButtons[i].rect;
        plat::blit(s, r.left, r.top, r.right - r.left, r.bottom - r.top, a.gfx.buttonFace[i], 0, 0, plat::Rop::Copy);
    }
    plat::setTextColor(s, FocusedTextColour);
    for (const Drawing& d : texts) {
        plat::selectFont(s, d.font);
        plat::textOut(s, d.x, d.y, d.text, static_cast<int>(std::string(d.text).size()));
    }
    return s;
}

}  // namespace

// The bold heading and the file title share the top strip: each one's erase
// box must miss the other's letters, after a start and after a save.
TEST_F(FontFitTest, HeadingEndsClearOfTheFileTitleWhoseFirstLetterStays) {
    setClock(2026, 12, 14);
    startProgram();
    type("Plan the week");
    ctrl('s');
    restartProgram();
    ASSERT_EQ(a().sheetFileTitle, "DailyTask_2026-12-14.pm2");
    auto expectStripHoldsBoth = [this](const char* when) {
        SCOPED_TRACE(when);
        const PageGraphics& g = a().gfx;
        plat::Surface* page = surf(a(), PageTodo, FocusedPage);
        plat::Surface* skin = cleanWith(a(), PageTodo, {});  // the skin with the buttons
        plat::Surface* both = cleanWith(a(), PageTodo, {{TodoHeading, g.boldFont, TextLeft, 4},
                                                        {"DailyTask_2026-12-14.pm2", g.smallFont, FileTitleLeft, 5}});
        // Exactly both texts, neither cut by the other's erase (the strip
        // ends at 440, where the bad-poms box begins).
        int differing = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = TextLeft; x < 440; ++x) differing += plat::pixelAt(page, x, y) != plat::pixelAt(both, x, y);
        EXPECT_EQ(differing, 0);
        plat::Surface* heading = cleanWith(a(), PageTodo, {{TodoHeading, g.boldFont, TextLeft, 4}});
        std::vector<int> headingInk = inkColumns(heading, skin, TextLeft, 440, 0, 40);
        ASSERT_FALSE(headingInk.empty());
        EXPECT_LE(headingInk.back(), FileTitleLeft - HeadingTitleGap / 2) << "room between heading and title";
        std::vector<int> titleInk = inkColumns(page, skin, FileTitleLeft, FileTitleLeft + 12, 0, 40);
        ASSERT_FALSE(titleInk.empty()) << "the title's D";
        EXPECT_LE(titleInk.front(), FileTitleLeft + 3);
        for (plat::Surface* s : {both, heading, skin}) plat::destroySurface(s);
    };
    expectStripHoldsBoth("after the start");
    type(" and the month");
    ctrl('s');
    expectStripHoldsBoth("after Ctrl+S redrew the title");
}

// Line 12 holds the Unplanned heading twice once the sheet is drawn again
// (a change of face, an open): in the sheet font and over it in bold.
// Whichever runs wider, the page shows the bold one alone.
TEST_F(FontFitTest, TheUnplannedRowShowsItsBoldHeadingAlone) {
    startProgram();
    std::vector<std::string> faces = offeredFaces();
    faces.push_back(faces.front());  // and back to the first, from another
    for (const std::string& face : faces) {
        SCOPED_TRACE(face);
        dialogScript = [&face](plat::Dialog& d) {
            d.texts[plat::dlg::SettingsFont] = face;
            d.press(plat::IdOk);
            return d.result;
        };
        command(CmdSettings);
        dialogScript = nullptr;
        ASSERT_EQ(a().settings.font, face);
        plat::Surface* page = surf(a(), PageTodo, FocusedPage);
        plat::Surface* bold = cleanWith(a(), PageTodo, {{UnplannedHeading, a().gfx.boldFont, TextLeft, 432}});
        int differing = 0;
        for (int y = 432; y < 432 + RowHeight; ++y)
            for (int x = TextLeft; x < 440; ++x) differing += plat::pixelAt(page, x, y) != plat::pixelAt(bold, x, y);
        EXPECT_EQ(differing, 0);
        plat::destroySurface(bold);
    }
}

// Neighbouring day numbers of the axes keep a column of clean paper
// between them, down to the narrowest columns at the end of the month.
TEST_F(FontFitTest, DayNumbers29To31StandApart) {
    startProgram();
    command(CmdStatsPage);
    plat::Surface* page = surf(a(), PageStats, FocusedPage);
    plat::Surface* skin = surf(a(), PageStats, FocusedSkin);
    for (int axisY : {294, 554}) {
        for (int day : {29, 30}) {
            SCOPED_TRACE(testing::Message() << "axis at " << axisY << ", days " << day << " and " << day + 1);
            std::string left = twoDigits(day), right = twoDigits(day + 1);
            plat::Surface* l = cleanWith(a(), PageStats, {{left.c_str(), a().gfx.tinyFont, dayColumn(day) - 6, axisY}});
            plat::Surface* r =
                cleanWith(a(), PageStats, {{right.c_str(), a().gfx.tinyFont, dayColumn(day + 1) - 6, axisY}});
            std::vector<int> leftInk = inkColumns(l, skin, 440, WindowWidth, axisY, axisY + 20);
            std::vector<int> rightInk = inkColumns(r, skin, 440, WindowWidth, axisY, axisY + 20);
            ASSERT_FALSE(leftInk.empty());
            ASSERT_FALSE(rightInk.empty());
            int gapFrom = leftInk.back() + 1, gapTo = rightInk.front();
            EXPECT_GE(gapTo - gapFrom, 2) << "clean columns between the numbers";
            EXPECT_TRUE(inkColumns(page, skin, gapFrom, gapTo, axisY, axisY + 20).empty());
            // The page drew the numbers where the pictures above did.
            EXPECT_EQ(inkColumns(page, skin, leftInk.back(), gapFrom, axisY, axisY + 20).size(), 1u);
            EXPECT_EQ(inkColumns(page, skin, gapTo, gapTo + 1, axisY, axisY + 20).size(), 1u);
            plat::destroySurface(l);
            plat::destroySurface(r);
        }
    }
}

// Every text of the legend, drawn alone on a wider picture, ends inside the
// window, and the page shows it up to that last column.
TEST_F(FontFitTest, LegendEndsInsideTheWindow) {
    startProgram();
    command(CmdStatsPage);
    plat::Surface* page = surf(a(), PageStats, FocusedPage);
    plat::Surface* skin = surf(a(), PageStats, FocusedSkin);
    plat::Surface* wideSkin = cleanWith(a(), PageStats, {}, 900);
    struct Entry {
        const char* text;
        int x, y;
    };
    for (Entry e : {Entry{"Started poms", 565, 62}, {"Completed", 565, 77}, {"Interruptions", 538, 330},
                    {"Internal", 565, 345}, {"External", 565, 360}, {"% Bad poms", 565, 582},
                    {"=(Not done/started)%", 540, 600}}) {
        SCOPED_TRACE(e.text);
        plat::Surface* alone = cleanWith(a(), PageStats, {{e.text, a().gfx.smallFont, e.x, e.y}}, 900);
        std::vector<int> ink = inkColumns(alone, wideSkin, e.x - 5, 900, e.y, e.y + 25);
        ASSERT_FALSE(ink.empty());
        EXPECT_LE(ink.back(), WindowWidth - 3);
        EXPECT_EQ(inkColumns(page, skin, ink.back(), ink.back() + 1, e.y, e.y + 25).size(), 1u);
        plat::destroySurface(alone);
    }
    plat::destroySurface(wideSkin);
}

// The sheet's fonts are made ahead on another thread while the window is
// created. What comes from there must be exactly what the UI thread would
// have made (face, size, stretch, every width), a fit taking its width from
// an earlier font of the batch included; a font made ahead for a face the
// program no longer asks for is never handed out.
TEST_F(FontFitTest, FontsMadeAheadAreTheFontsMadeWhenAsked) {
    auto expectSame = [](plat::Font* ahead, plat::Font* now, const char* which) {
        SCOPED_TRACE(which);
        ASSERT_NE(ahead, now);
        EXPECT_EQ(plat::fontDescription(ahead), plat::fontDescription(now));
        for (int c = 0; c < 256; ++c) {
            std::string one(1, static_cast<char>(c));
            ASSERT_EQ(plat::textWidth(ahead, one), plat::textWidth(now, one)) << "byte " << c;
        }
    };
    // A narrow room, so the bold face is narrowed and the sheet font's fit
    // depends on the narrowed widths.
    const std::vector<plat::TextFit> boldFits = {{TodoHeading, 150}};
    const std::string heading = "Unplanned & Urgent";
    plat::prefetchFonts({{"Times New Roman", 20, 700, boldFits, -1, ""},
                         {"Times New Roman", 20, 400, {}, 0, heading},
                         {"Bradley Hand ITC", 12, 400, {}, -1, ""}});
    plat::Font* boldAhead = plat::createFont("Times New Roman", 20, 700, boldFits);
    plat::Font* boldNow = plat::createFont("Times New Roman", 20, 700, boldFits);
    expectSame(boldAhead, boldNow, "bold, narrowed to its room");
    EXPECT_EQ(plat::fontDescription(boldAhead).rfind("Liberation Serif ", 0), 0u) << plat::fontDescription(boldAhead);
    EXPECT_LE(plat::textWidth(boldAhead, TodoHeading), 150);
    const std::vector<plat::TextFit> sheetFits = {{heading, plat::textWidth(boldAhead, heading)}};
    plat::Font* sheetAhead = plat::createFont("Times New Roman", 20, 400, sheetFits);
    plat::Font* sheetNow = plat::createFont("Times New Roman", 20, 400, sheetFits);
    expectSame(sheetAhead, sheetNow, "sheet, fitted to the bold one's width");
    // The settings chose another face meanwhile: made here, with that face.
    plat::Font* other = plat::createFont("Arial", 12, 400);
    EXPECT_EQ(plat::fontDescription(other).rfind("Liberation Sans ", 0), 0u) << plat::fontDescription(other);
    for (plat::Font* f : {boldAhead, boldNow, sheetAhead, sheetNow, other}) plat::deleteFont(f);
    // The unclaimed one is thrown away with the prefetch.
    plat::cancelPrefetch();

    // And the program's own start, which makes its fonts ahead.
    startProgram();
    const PageGraphics& g = a().gfx;
    plat::Font* fresh = plat::createFont(a().settings.font, 12, 400, statsAxisFits());
    expectSame(g.tinyFont, fresh, "the started program's tiny font");
    plat::deleteFont(fresh);
}
