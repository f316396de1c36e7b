#include "storage/inventory_file.h"

#include "app/app.h"

void loadInventory(App&) {}
bool saveInventory(App&) { return false; }
