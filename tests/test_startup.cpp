// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core/dispatch.h"
#include "app/view/render.h"
#include "platform/surface.h"
#include "platform/window.h"
#include "tests/harness.h"

TEST_F(KlemmoraTest, StartsOnTheTodoSheetWithTheHeadingRow) {
    makeWorkFolders();
    startProgram();
    EXPECT_EQ(a().view.currentPage, PageTodo);
    EXPECT_EQ(a().view.currentLine, 0);
    EXPECT_EQ(todoLine(12), "   --- Unplanned & Urgent ---");
    EXPECT_EQ(plat::title(), "Klemmora - v1.5.1");
    ASSERT_GE(a().log.lines.size(), 3u);
}
