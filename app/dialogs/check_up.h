// SPDX-License-Identifier: GPL-3.0-or-later
// The Check-Up command (CmdCheckUp).
#pragma once
#include "app/state/app.h"

void saveCheckUp(App& a);
