// The Activity Inventory file "InvList.txt" in the working directory.
#pragma once

struct App;

void loadInventory(App& a);
bool saveInventory(App& a);
