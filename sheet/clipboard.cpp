#include "sheet/clipboard.h"

#include "app/app.h"

void copyLine(App&) {}
void cutLine(App&) {}
void pasteText(App&) {}
