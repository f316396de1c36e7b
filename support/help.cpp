/*
 * Gives the program's help, about, page and donation entry points empty bodies and supplies one
 * fixed support address.
 */
#include "support/help.h"

#include "app/app.h"

void showAboutBox(App&, bool) {}
void showHelpBox(App&) {}
void openMakerPage(App&, const std::string&) {}
void openPageForCommand(App&, int) {}
void donationPrompt(App&) {}
std::string supportAddress() { return "support@klemmora.org"; }
