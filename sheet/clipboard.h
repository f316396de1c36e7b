// Whole-line copy, cut and paste through the system clipboard.
#pragma once

struct App;

void copyLine(App& a);
void cutLine(App& a);
void pasteText(App& a);
