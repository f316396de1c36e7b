// The inventory is the scrambled text block alone. Its path is absolute, so
// the file stays in the working directory wherever the current one moved.
#include "app/inventory_file.h"

#include <vector>

#include "app/app.h"
#include "app/data_files.h"
#include "app/event_log.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "storage/task_file_format.h"

std::string inventoryPath(const App& a) { return a.workDir + plat::pathSeparator() + "InvList.txt"; }

void loadInventory(App& a) {
    clearLines(a.inv.lines);
    std::vector<unsigned char> bytes;
    switch (readDataFile(a, inventoryPath(a), TextBlockBytes, bytes, "This file could not be read:",
                         plat::MbIconWarning)) {
        case plat::ReadResult::Missing: logEvent(a, "Inv lst file does not exist."); return;
        case plat::ReadResult::Unreadable: return;
        case plat::ReadResult::Read: break;
    }
    decodeTextBlock(bytes.data(), bytes.size(), a.inv.lines.lineText);
}

bool saveInventory(App& a) {
    logEvent(a, "Save Inv lst");
    std::uint8_t block[TextBlockBytes];
    encodeTextBlock(a.inv.lines, block);
    if (!writeDataFile(a, inventoryPath(a), block, sizeof block, "Error Saving Inventory-List")) {
        a.sheetModified = true;
        return false;
    }
    return true;
}
