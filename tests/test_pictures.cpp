// SPDX-License-Identifier: GPL-3.0-or-later
// The page skins as the program loads them: mapped from the unpacked copies
// the build makes, or decoded from the PNG when a copy is missing or damaged.
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <filesystem>

#include "platform/qt/qt_state.h"
#include "platform/qt/unpacked_picture.h"
#include "platform/surface.h"
#include "platform/testing.h"
#include "tests/harness.h"

namespace fs = std::filesystem;

namespace {

constexpr int Width = 670, Height = 900;
const int SkinIds[] = {107, 108, 119, 120, 121, 122, 123, 124};

std::string shippedFolder() { return QCoreApplication::applicationDirPath().toStdString() + "/pictures"; }

class PicturesTest : public KlemmoraTest {
protected:
    void TearDown() override {
        for (plat::Surface* s : surfaces) plat::destroySurface(s);
        plat::qt::usePictureFolder({});
        KlemmoraTest::TearDown();
    }
    // A folder holding the shipped PNG of each id, and its unpacked copy if asked.
    std::string folderWith(const std::string& name, std::initializer_list<int> ids, bool unpacked) {
        std::string dir = root + "/" + name;
        fs::create_directories(dir);
        for (int id : ids) {
            fs::copy_file(shippedFolder() + "/" + std::to_string(id) + ".png", dir + "/" + std::to_string(id) + ".png");
            if (unpacked)
                fs::copy_file(shippedFolder() + "/" + std::to_string(id) + ".rgb32",
                              dir + "/" + std::to_string(id) + ".rgb32");
        }
        return dir;
    }
    plat::Surface* loaded(const std::string& folder, int id) {
        plat::qt::usePictureFolder(QString::fromStdString(folder));
        plat::Surface* s = plat::createSurface(Width, Height);
        surfaces.push_back(s);
        EXPECT_TRUE(plat::loadPicture(s, id)) << id;
        return s;
    }
    QImage image(plat::Surface* s) { return plat::qt::surfaceImage(s).copy(); }
    // Whether the picture's pixels are a mapping of an unpacked copy: only
    // there do they start just past the copy's header within a memory page.
    static bool mapped(plat::Surface* s) {
        auto at = reinterpret_cast<std::uintptr_t>(plat::qt::surfaceImage(s).constBits());
        return at % std::uintptr_t(sysconf(_SC_PAGESIZE)) == sizeof(plat::qt::UnpackedHeader);
    }

    std::vector<plat::Surface*> surfaces;
};

}  // namespace

TEST_F(PicturesTest, TheBuildUnpacksEverySkinWithThePngsPixels) {
    std::string pngOnly = folderWith("png", {107, 108, 119, 120, 121, 122, 123, 124}, false);
    std::string both = folderWith("both", {107, 108, 119, 120, 121, 122, 123, 124}, true);
    for (int id : SkinIds) {
        plat::Surface* fromPng = loaded(pngOnly, id);
        EXPECT_FALSE(mapped(fromPng)) << id;
        plat::qt::usePictureFolder(QString::fromStdString(both));
        ASSERT_TRUE(plat::qt::hasUnpacked(id)) << id;
        plat::Surface* fromCopy = loaded(both, id);
        ASSERT_TRUE(mapped(fromCopy)) << id;
        ASSERT_EQ(image(fromPng).size(), QSize(Width, Height)) << id;
        EXPECT_TRUE(image(fromCopy) == image(fromPng)) << "skin " << id << " differs from its PNG";
    }
}

// The small pictures every start shows are unpacked too, so the start reads
// no PNG at all.
TEST_F(PicturesTest, TheSmallPicturesOfEveryStartAreUnpackedWithThePngsPixels) {
    const std::initializer_list<int> ids = {102, 106, 115, 118, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136};
    const std::string pngOnly = folderWith("small-png", ids, false);
    const std::string both = folderWith("small-both", ids, true);
    for (int id : ids) {
        plat::qt::usePictureFolder(QString::fromStdString(pngOnly));
        const QImage fromPng = plat::qt::picture(id, Height);
        plat::qt::usePictureFolder(QString::fromStdString(both));
        ASSERT_TRUE(plat::qt::hasUnpacked(id)) << id;
        const QImage fromCopy = plat::qt::picture(id, Height);
        ASSERT_FALSE(fromPng.isNull()) << id;
        EXPECT_EQ(fromCopy.size(), fromPng.size()) << id;
        EXPECT_TRUE(fromCopy == fromPng) << "picture " << id << " differs from its PNG";
    }
}

// A damaged copy is passed over for the PNG; none of these may crash or show
// stray pixels.
TEST_F(PicturesTest, ADamagedUnpackedCopyFallsBackToThePng) {
    std::string dir = folderWith("damaged", {107}, true);
    const std::string file = dir + "/107.rgb32";
    const std::string good = readAll(file);
    QImage expected = image(loaded(folderWith("png", {107}, false), 107));

    auto withField = [&](std::size_t offset, std::uint32_t value) {
        std::string bytes = good;
        std::memcpy(bytes.data() + offset, &value, sizeof value);
        return bytes;
    };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"header only", good.substr(0, sizeof(plat::qt::UnpackedHeader))},
        {"one byte short", good.substr(0, good.size() - 1)},
        {"one byte long", good + "x"},
        {"another magic", "KLMPIX2" + good.substr(7)},
        {"other byte order", withField(8, 0x04030201)},
        {"zero width", withField(12, 0)},
        {"height past the file", withField(16, 1301)},
        {"huge height", withField(16, 0xFFFFFFFFu)},
        {"text", std::string(4096, 'k')},
    };
    for (const auto& c : cases) {
        writeBytes(file, c.bytes);
        plat::qt::usePictureFolder(QString::fromStdString(dir));
        EXPECT_FALSE(plat::qt::hasUnpacked(107)) << c.what;
        plat::Surface* s = loaded(dir, 107);
        EXPECT_FALSE(mapped(s)) << c.what;
        EXPECT_TRUE(image(s) == expected) << c.what;
    }
    // Something other than a file under the copy's name is refused, not waited on.
    fs::remove(file);
    ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
    EXPECT_TRUE(image(loaded(dir, 107)) == expected) << "a pipe";
}

// Pictures loaded from one skin share its pixels until written, mapped or
// decoded: drawing on one must reach neither the others nor the file.
TEST_F(PicturesTest, DrawingOnALoadedSkinChangesOnlyThatPicture) {
    for (bool unpacked : {true, false}) {
        SCOPED_TRACE(unpacked ? "mapped" : "decoded");
        std::string dir = folderWith(unpacked ? "both" : "png", {107}, unpacked);
        const std::string file = dir + (unpacked ? "/107.rgb32" : "/107.png");
        const std::string before = readAll(file);
        plat::Surface* page = loaded(dir, 107);
        plat::Surface* skin = loaded(dir, 107);
        EXPECT_EQ(mapped(page), unpacked);
        const QImage clean = image(skin);

        plat::Pen* pen = plat::createPen(plat::PenStyle::Solid, 4, {190, 20, 20});
        plat::selectPen(page, pen);
        plat::moveTo(page, 0, 450);
        plat::lineTo(page, Width, 450);
        // A whole copy shares too, and must come apart when either side is drawn on.
        plat::Surface* copy = plat::createSurface(Width, Height);
        surfaces.push_back(copy);
        plat::blit(copy, 0, 0, Width, Height, skin, 0, 0, plat::Rop::Copy);
        plat::selectPen(copy, pen);
        plat::moveTo(copy, 300, 0);
        plat::lineTo(copy, 300, Height);
        plat::deletePen(pen);

        EXPECT_EQ(plat::pixelAt(page, 10, 450), 0xBE1414u);
        EXPECT_EQ(plat::pixelAt(copy, 300, 10), 0xBE1414u);
        EXPECT_NE(plat::pixelAt(page, 300, 10), 0xBE1414u);
        EXPECT_NE(plat::pixelAt(copy, 10, 450), 0xBE1414u);
        EXPECT_TRUE(image(skin) == clean);
        EXPECT_TRUE(readAll(file) == before);
        // A picture loaded after the drawing still gets the clean skin.
        EXPECT_TRUE(image(loaded(dir, 107)) == clean);
    }
}

TEST_F(PicturesTest, ASkinIsCutToTheRowsAskedFor) {
    std::string dir = folderWith("both", {107}, true);
    plat::qt::usePictureFolder(QString::fromStdString(dir));
    QImage full = plat::qt::picture(107);
    EXPECT_EQ(full.size(), QSize(Width, 1300));
    QImage cut = plat::qt::picture(107, 120);
    ASSERT_EQ(cut.size(), QSize(Width, 120));
    EXPECT_TRUE(cut == full.copy(0, 0, Width, 120));
}

// A skin's pixels that are still the file's can be let go of and read back;
// the rows drawn on are the picture's own and must stay whatever happens.
TEST_F(PicturesTest, LettingGoOfASkinsCleanPixelsKeepsWhatWasDrawn) {
    constexpr std::uint32_t Red = 0xBE1414u;
    const int pages = int((sizeof(plat::qt::UnpackedHeader) + std::size_t(Width) * 4 * Height + 4095) / 4096);
    for (bool unpacked : {true, false}) {
        SCOPED_TRACE(unpacked ? "mapped" : "decoded");
        std::string dir = folderWith(unpacked ? "both" : "png", {107}, unpacked);
        plat::Surface* page = loaded(dir, 107);
        const QImage clean = image(page);
        plat::Pen* pen = plat::createPen(plat::PenStyle::Solid, 4, {190, 20, 20});
        plat::selectPen(page, pen);
        plat::moveTo(page, 0, 450);
        plat::lineTo(page, Width, 450);
        const QImage drawn = image(page);  // reads every pixel, so every page is in
        auto release = [&] { return plat::qt::releaseFilePages(plat::qt::surfaceImage(page)); };
        const int released = release();
        if (unpacked) {
            EXPECT_GT(released, pages * 9 / 10);
            EXPECT_LT(released, pages) << "the rows drawn on stay";
        } else {
            EXPECT_EQ(released, 0) << "a decoded picture has no file behind it";
        }
        EXPECT_EQ(release(), 0) << "nothing was read back in between";
        EXPECT_TRUE(image(page) == drawn);
        // Drawing on a row that was let go of starts from the file's pixels.
        plat::moveTo(page, 0, 100);
        plat::lineTo(page, Width, 100);
        plat::releasePictureMemory(page);
        EXPECT_EQ(plat::pixelAt(page, 10, 100), Red);
        EXPECT_EQ(plat::pixelAt(page, 10, 450), Red);
        QImage expected = drawn.copy();
        const QImage now = image(page);
        for (int y = 97; y <= 103; ++y)
            std::memcpy(expected.scanLine(y), now.constScanLine(y), std::size_t(Width) * 4);
        EXPECT_TRUE(now == expected);
        EXPECT_TRUE(now.copy(0, 0, Width, 90) == clean.copy(0, 0, Width, 90));
        plat::deletePen(pen);
    }
}

// A copying blit moves the pixels a painter would move, cut to both pictures
// the same way, also within one picture where the two blocks overlap.
TEST_F(PicturesTest, ACopyingBlitMovesWhatAPainterMoves) {
    struct Case {
        const char* what;
        int dx, dy, w, h, sx, sy;
        bool withinOnePicture;
    };
    const Case cases[] = {
        {"inside both", 10, 10, 28, 56, 28, 0, false},
        {"past the target's left and top", -5, -3, 28, 56, 0, 0, false},
        {"past the target's right and bottom", 190, 140, 28, 56, 0, 0, false},
        {"from before the source's start", 10, 10, 50, 30, -7, -4, false},
        {"past the source's end", 10, 10, 400, 80, 300, 20, false},
        {"nothing of the source", 10, 10, 20, 20, 400, 0, false},
        {"down and right within", 5, 20, 100, 40, 0, 0, true},
        {"up and left within", 0, 0, 100, 40, 5, 20, true},
        {"along its own rows", 20, 7, 60, 30, 10, 7, true},
    };
    const std::string dir = folderWith("blit", {102, 107}, true);
    plat::qt::usePictureFolder(QString::fromStdString(dir));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::Surface* target = plat::createSurface(200, 150);
        plat::Surface* digits = plat::createSurface(336, 56);
        surfaces.insert(surfaces.end(), {target, digits});
        ASSERT_TRUE(plat::loadPicture(target, 107));
        ASSERT_TRUE(plat::loadPicture(digits, 102));
        plat::Surface* from = c.withinOnePicture ? target : digits;
        // The painter reads a copy of the source, as if it were read whole first.
        QImage expected = image(target);
        {
            const QImage source = image(from);
            QPainter p(&expected);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QPoint(c.dx, c.dy), source, QRect(c.sx, c.sy, c.w, c.h));
        }
        plat::blit(target, c.dx, c.dy, c.w, c.h, from, c.sx, c.sy, plat::Rop::Copy);
        EXPECT_TRUE(image(target) == expected);
    }
}
