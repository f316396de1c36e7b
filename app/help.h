// Help and About boxes, the maker's web pages and the donation prompt.
#pragma once
#include <string>

struct App;

void showAboutBox(App& a, bool darkenFirst);  // commands 1101 and 1000
void showHelpBox(App& a);                      // command 1119, F1
void openMakerPage(App& a, const std::string& path);
void openPageForCommand(App& a, int command);  // 1113, 1120-1124, 1127
void donationPrompt(App& a);
std::string supportAddress();
