// SPDX-License-Identifier: GPL-3.0-or-later
// Help and About boxes, the maker's web pages and the donation prompt.
#pragma once
#include <string>

struct App;

void showAboutBox(App& a, bool darkenFirst);  // CmdAbout and CmdAboutDark
void showHelpBox(App& a);                      // CmdQuickHelp, F1
void openMakerPage(App& a, const std::string& path);
void openPageForCommand(App& a, int command);  // CmdComment, CmdDonate to CmdComingSoon, CmdTools
void donationPrompt(App& a);
std::string supportAddress();
