// SPDX-License-Identifier: GPL-3.0-or-later
// The Activity Inventory file "InvList.txt" in the working directory.
#pragma once
#include <string>

struct App;

std::string inventoryPath(const App& a);
void loadInventory(App& a);
// Always runs right after saveDailyTask, which clears sheetModified on its
// own success; a failure here sets it again, so both sheets count as unsaved
// until both files are written. Returns true when the file was written.
bool saveInventory(App& a);
