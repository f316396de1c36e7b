// SPDX-License-Identifier: GPL-3.0-or-later
// Settings live in the user's settings store; a missing value is written
// back with its default, so the store always shows what the program uses.
#include "storage/settings.h"

#include "platform/store.h"
#include "platform/window.h"

namespace {

const Settings Defaults{};
constexpr std::uint32_t MaxStoredMinutes = 99;

std::string key(const char* name) { return std::string("settings/") + name; }

// A value that is there but cannot be used keeps its place in the store, for
// the user to put right; the run takes the default and says why.
std::uint32_t readNumber(const char* name, std::uint32_t fallback, std::uint32_t low, std::uint32_t high,
                         std::vector<std::string>* notes) {
    std::uint32_t v = 0;
    plat::StoreStatus status = plat::storeReadNumber(key(name), v);
    if (status == plat::StoreStatus::Ok && v >= low && v <= high) return v;
    if (status == plat::StoreStatus::ValueMissing) {
        plat::storeWriteNumber(key(name), fallback);
    } else if (notes) {
        std::string what = status == plat::StoreStatus::Ok ? "is out of range" : "is not a number";
        notes->push_back("Setting " + std::string(name) + " " + what + ", " + std::to_string(fallback) + " used");
    }
    return fallback;
}

std::string readText(const char* name, const std::string& fallback) {
    std::string v;
    // Only the returned copy is cut to 31 characters; the stored text keeps its length.
    if (plat::storeReadString(key(name), v) == plat::StoreStatus::Ok) return v.substr(0, SettingTextMax);
    plat::storeWriteString(key(name), fallback);
    return fallback;
}

bool readSwitch(const char* name, bool fallback) {
    // Anything but exactly "on" reads as off, and such a value stays in the store as it is.
    return readText(name, fallback ? "on" : "off") == "on";
}

const char* onOff(bool on) { return on ? "on" : "off"; }

// Writes the values that differ from what the store holds, so that a value
// edited by hand while the program runs stays as the user left it.
void writeChanged(const Settings& s, const Settings* stored) {
    auto changed = [&](auto member) { return !stored || s.*member != stored->*member; };
    if (changed(&Settings::playalarm)) plat::storeWriteString(key("playalarm"), onOff(s.playalarm));
    if (changed(&Settings::playticking)) plat::storeWriteString(key("playticking"), onOff(s.playticking));
    if (changed(&Settings::pomtimerminutes)) plat::storeWriteNumber(key("pomtimerminutes"), s.pomtimerminutes);
    if (changed(&Settings::breaktimerminutes)) plat::storeWriteNumber(key("breaktimerminutes"), s.breaktimerminutes);
    if (changed(&Settings::tmrwndx)) plat::storeWriteNumber(key("tmrwndx"), s.tmrwndx);
    if (changed(&Settings::tmrwndy)) plat::storeWriteNumber(key("tmrwndy"), s.tmrwndy);
    if (changed(&Settings::skin)) plat::storeWriteString(key("skin"), s.skin);
    if (changed(&Settings::font)) plat::storeWriteString(key("font"), s.font);
    if (changed(&Settings::notifications)) plat::storeWriteString(key("notifications"), onOff(s.notifications));
}

}  // namespace

int readSetupValue(const std::string& name, std::string& out, std::size_t limit) {
    if (!plat::storeKeyExists("")) return -96;
    std::string v;
    // The extra one leaves room for a closing zero: limit 32 takes at most 31 bytes. On failure
    // out is untouched.
    if (plat::storeReadString(name, v) != plat::StoreStatus::Ok || v.size() + 1 > limit) return -95;
    out = v;
    return 0;
}

std::uint32_t countStart() {
    if (plat::storeKeyExists("")) {
        std::uint32_t n = 0;
        // The condition is evaluated first, so n + 1 uses the value just read; an unreadable
        // counter restarts at 1.
        n = plat::storeReadNumber("sgcn", n) == plat::StoreStatus::Ok ? n + 1 : 1;
        plat::storeWriteNumber("sgcn", n);
        plat::storeSync();
        return n;
    }
    if (plat::storeCreateKey("")) plat::storeWriteNumber("sgcn", 1);
    plat::storeSync();
    // The first start counts as 1 even if the key could not be created.
    return 1;
}

void readSettingsStore(Settings& s, std::vector<std::string>* notes) {
    if (!plat::storeKeyExists("settings")) {
        s = Defaults;
        if (plat::storeCreateKey("settings")) writeChanged(Defaults, nullptr);
        plat::storeSync();
        return;
    }
    plat::Point screen = plat::screenSize();
    // A place off the screen (a negative one reads as a large number) is 0.
    s.tmrwndx = readNumber("tmrwndx", 0, 0, UINT32_MAX, notes);
    if (s.tmrwndx > static_cast<std::uint32_t>(screen.x)) s.tmrwndx = 0;
    s.tmrwndy = readNumber("tmrwndy", 0, 0, UINT32_MAX, notes);
    if (s.tmrwndy > static_cast<std::uint32_t>(screen.y)) s.tmrwndy = 0;
    // What the countdown can run and show (two digits); the Settings
    // dialog asks for less, but a length written by hand is the user's.
    s.pomtimerminutes = readNumber("pomtimerminutes", Defaults.pomtimerminutes, 1, MaxStoredMinutes, notes);
    s.breaktimerminutes = readNumber("breaktimerminutes", Defaults.breaktimerminutes, 0, MaxStoredMinutes, notes);
    s.playalarm = readSwitch("playalarm", false);
    s.playticking = readSwitch("playticking", false);
    s.skin = readText("skin", Defaults.skin);
    s.font = readText("font", Defaults.font);
    s.notifications = readSwitch("notifications", Defaults.notifications);
    plat::storeSync();
}

void writeSettingsStore(const Settings& s, const Settings* stored) {
    if (!plat::storeKeyExists("settings") && !plat::storeCreateKey("settings")) return;
    writeChanged(s, stored);
    plat::storeSync();
}
