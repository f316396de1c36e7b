// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file on this platform (an INI file that QSettings writes):
// when what the program stores reaches the disk.
#include "app/core/startup.h"
#include "platform/events.h"
#include "platform/store.h"
#include "tests/harness.h"
#include "tests/world/world.h"

using SettingsFileTest = KlemmoraTest;

// The start's count and the defaults it writes go to disk once its first
// frame is shown, not before (the disk's flushes would delay that frame);
// an end that comes earlier still writes them.
TEST_F(SettingsFileTest, TheStartsWritesGoToDiskOnceItsFirstFrameIsShown) {
    makeWorkFolders();
    writeWorkDir();
    const std::string file = config + "/Klemmora/klemmora.conf";
    // The file's text, as another program reads it.
    auto onDisk = [&file] { return readAll(file); };
    const std::string before = onDisk();
    ASSERT_NE(before.find("wkdir="), std::string::npos);

    ASSERT_TRUE(world::startProgram(a()));
    EXPECT_EQ(stored("sgcn"), "1") << "the program reads what it wrote at once";
    EXPECT_EQ(stored("settings/skin"), "classic");
    plat::processEvents();  // where the store would otherwise write by itself
    EXPECT_EQ(onDisk(), before);
    afterFirstFrame(a());
    EXPECT_NE(onDisk().find("sgcn=1"), std::string::npos) << onDisk();
    EXPECT_NE(onDisk().find("skin=classic"), std::string::npos) << onDisk();

    // Closed before its first frame was shown.
    shutdownSequence(a());
    world::endProgram(app);
    app = std::make_unique<App>();
    ASSERT_TRUE(world::startProgram(a()));
    EXPECT_NE(onDisk().find("sgcn=1"), std::string::npos);
    shutdownSequence(a());
    EXPECT_NE(onDisk().find("sgcn=2"), std::string::npos) << onDisk();
}
