// The inventory is the scrambled text block alone. Its path is absolute, so
// the file stays in the working directory wherever the current one moved.
#include "storage/inventory_file.h"

#include <vector>

#include "app/app.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "storage/daily_task.h"
#include "storage/task_file_format.h"
#include "support/event_log.h"

namespace {

bool writeInventory(App& a) {
    std::uint8_t block[TextBlockBytes];
    encodeTextBlock(a.inv.lines, block);
    return plat::writeFileAtomic(inventoryPath(a), block, sizeof block);
}

}  // namespace

std::string inventoryPath(const App& a) { return a.workDir + "/InvList.txt"; }

void loadInventory(App& a) {
    clearLines(a.inv.lines);
    std::vector<unsigned char> bytes;
    if (!plat::readFile(inventoryPath(a), TextBlockBytes, bytes)) {
        logEvent(a, "Inv lst file does not exist.");
        return;
    }
    decodeTextBlock(bytes.data(), bytes.size(), a.inv.lines.lineText);
}

bool saveInventory(App& a) {
    logEvent(a, "Save Inv lst");
    if (!writeInventory(a)) {
        reportLastError(a, "CreateFile");
        plat::setCurrentDir(a.workDir);
        if (!writeInventory(a)) {
            plat::messageBox({"Error Saving Inventory-List", "Error", plat::MbIconWarning});
            a.sheetModified = true;
            return false;
        }
    }
    return true;
}
