// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-line copy, cut and paste through the system clipboard.
#pragma once
#include <string_view>

#include "app/state/app.h"

void copyLine(App& a);
void cutLine(App& a);
void pasteText(App& a);
// The event log's line for a paste the clipboard's owner did not answer.
void logSilentOwner(App& a);
