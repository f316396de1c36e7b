// SPDX-License-Identifier: GPL-3.0-or-later
// The user's settings and their store.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Settings {
    bool playalarm = false;
    bool playticking = false;
    std::uint32_t pomtimerminutes = 25;
    std::uint32_t breaktimerminutes = 0;
    std::uint32_t tmrwndx = 0;
    std::uint32_t tmrwndy = 0;
    std::string skin = "classic";
    std::string font = "Bradley Hand ITC";
    bool notifications = true;  // a desktop notification when a run is over
};

constexpr int SettingTextMax = 31;  // characters kept of a skin or font name

// Reads a value of the main key: 0, -96 (key missing), -95 (value unreadable
// or longer than limit - 1 bytes).
int readSetupValue(const std::string& name, std::string& out, std::size_t limit);
std::uint32_t countStart();
// Reads the settings from the store; a missing value is written back with
// its default, a stored timer-window place off the screen reads as 0. A
// number that is not one, or out of its range, reads as its default and is
// left in the store as it is; notes gets a line for each.
void readSettingsStore(Settings& s, std::vector<std::string>* notes = nullptr);
// Writes the settings that differ from stored (what the store holds as far
// as the program knows), or all of them when there is no such record.
void writeSettingsStore(const Settings& s, const Settings* stored = nullptr);
