// SPDX-License-Identifier: GPL-3.0-or-later
// The widths of the sheet's fonts as Qt's own text measuring gives them:
// bytes the face has no glyph for are measured only when first asked for,
// from the face Qt falls back to.
#include <QFontMetrics>
#include <QRawFont>
#include <string>

#include "app/view/render.h"
#include "platform/cp1252.h"
#include "platform/qt/qt_state.h"
#include "platform/surface.h"
#include "platform/testing.h"
#include "tests/harness.h"

namespace {

class FontWidthTest : public KlemmoraTest {
protected:
    void SetUp() override {
        KlemmoraTest::SetUp();
        makeWorkFolders();
    }
};

}  // namespace

// Every byte's width is the one Qt draws it with, control bytes taking a
// space's, whether the face has its glyph or a fallback face draws it.
TEST_F(FontWidthTest, EveryByteMeasuresAsQtDrawsItAlsoFromAFallbackFace) {
    startProgram();
    const PageGraphics& g = a().gfx;
    int fallbacks = 0;
    for (plat::Font* f : {g.boldFont, g.sheetFont, g.smallFont, g.tinyFont}) {
        const QFont& font = plat::qt::qfontOf(f);
        const QFontMetrics fm(font);
        const QRawFont face = QRawFont::fromFont(font);
        for (int c = 0; c < 256; ++c) {
            const QChar ch = c < 32 ? QChar(' ') : QChar(plat::cp1252Char(static_cast<unsigned char>(c)));
            fallbacks += !face.supportsCharacter(ch);
            EXPECT_EQ(plat::textWidth(f, std::string(1, static_cast<char>(c))), fm.horizontalAdvance(ch))
                << plat::fontDescription(f) << ", byte " << c;
        }
    }
    EXPECT_GT(fallbacks, 0) << "the sheet's face covers every byte: nothing here goes the lazy way";
}
