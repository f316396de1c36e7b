// SPDX-License-Identifier: GPL-3.0-or-later
// The inventory is the scrambled text block alone. Its path is absolute, so
// the file stays in the working directory wherever the current one moved.
#include "app/files/inventory_file.h"

#include <vector>

#include "app/files/data_files.h"
#include "app/files/file_sync.h"
#include "app/state/app.h"
#include "app/state/event_log.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "storage/task_file_format.h"

// Moves the inventory lines between memory and their file. Loading notes in a.sync.inv what was
// read, and saving compares the file with that note first, so that a version another program wrote
// meanwhile is noticed.
std::string inventoryPath(const App& a) { return a.workDir + plat::pathSeparator() + "InvList.txt"; }

void loadInventory(App& a) {
    clearLines(a.inv.lines);
    std::vector<unsigned char> bytes;
    switch (readDataFile(a, inventoryPath(a), TextBlockBytes, bytes, "This file could not be read:",
                         plat::MbIconWarning)) {
        case plat::ReadResult::Missing:
            // Without bytes the stamp says that no file existed, so one that turns up later counts
            // as a change.
            noteRead(a.sync.inv, inventoryPath(a), nullptr);
            logEvent(a, "Inv lst file does not exist.");
            return;
        case plat::ReadResult::Unreadable: noteRead(a.sync.inv, inventoryPath(a), nullptr); return;
        case plat::ReadResult::Read: break;
    }
    noteRead(a.sync.inv, inventoryPath(a), &bytes);
    decodeTextBlock(bytes.data(), bytes.size(), a.inv.lines.lineText);
}

bool saveInventory(App& a) {
    logEvent(a, "Save Inv lst");
    std::vector<unsigned char> block(TextBlockBytes);
    encodeTextBlock(a.inv.lines, block.data());
    switch (checkInventoryBeforeSave(a, block)) {
        case SaveCheck::Refused: a.sheetModified = true; return false;
        // The page now holds the other version while block still has the text from before; writing
        // it here would undo the reload.
        case SaveCheck::Reloaded: return true;
        case SaveCheck::Write: break;
    }
    if (!writeDataFile(a, inventoryPath(a), block.data(), block.size(), "Error Saving Inventory-List")) {
        a.sheetModified = true;
        return false;
    }
    // The new stamp keeps the watcher and the next save from taking this write for another
    // program's.
    trackWritten(a.sync.inv, inventoryPath(a), block);
    return true;
}
