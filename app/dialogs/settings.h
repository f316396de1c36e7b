// SPDX-License-Identifier: GPL-3.0-or-later
// The settings of the run and the Settings dialog.
#pragma once
#include "storage/settings.h"

struct App;

void loadSettings(App& a);
void saveSettings(App& a);
// The Settings command.
void runSettingsCommand(App& a);
