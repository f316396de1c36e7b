// Settings live in the user's settings store; a missing value is written
// back with its default, so the store always shows what the program uses.
#include "storage/settings.h"

#include "platform/store.h"
#include "platform/window.h"

namespace {

const Settings Defaults{};

std::string key(const char* name) { return std::string("settings/") + name; }

// A failed read of whatever kind, not just a missing value, stores the fallback and returns it.
std::uint32_t readNumber(const char* name, std::uint32_t fallback) {
    std::uint32_t v = 0;
    if (plat::storeReadNumber(key(name), v) == plat::StoreStatus::Ok) return v;
    plat::storeWriteNumber(key(name), fallback);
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

// Names and value kinds must match the reads in readSettingsStore, or a saved setting comes back
// as its default.
void writeAll(const Settings& s) {
    plat::storeWriteString(key("playalarm"), s.playalarm ? "on" : "off");
    plat::storeWriteString(key("playticking"), s.playticking ? "on" : "off");
    plat::storeWriteNumber(key("pomtimerminutes"), s.pomtimerminutes);
    plat::storeWriteNumber(key("breaktimerminutes"), s.breaktimerminutes);
    plat::storeWriteNumber(key("tmrwndx"), s.tmrwndx);
    plat::storeWriteNumber(key("tmrwndy"), s.tmrwndy);
    plat::storeWriteString(key("skin"), s.skin);
    plat::storeWriteString(key("font"), s.font);
    plat::storeWriteString(key("notifications"), s.notifications ? "on" : "off");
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

void readSettingsStore(Settings& s) {
    // Without the key all defaults are written in one pass, and s holds them even if creating it
    // fails.
    if (!plat::storeKeyExists("settings")) {
        s = Defaults;
        if (plat::storeCreateKey("settings")) writeAll(Defaults);
        plat::storeSync();
        return;
    }
    plat::Point screen = plat::screenSize();
    s.tmrwndx = readNumber("tmrwndx", 0);
    // The unsigned compare also catches a negative place stored as a huge number; one equal to the
    // screen width passes.
    if (s.tmrwndx > static_cast<std::uint32_t>(screen.x)) s.tmrwndx = 0;
    s.tmrwndy = readNumber("tmrwndy", 0);
    if (s.tmrwndy > static_cast<std::uint32_t>(screen.y)) s.tmrwndy = 0;
    s.pomtimerminutes = readNumber("pomtimerminutes", Defaults.pomtimerminutes);
    s.breaktimerminutes = readNumber("breaktimerminutes", Defaults.breaktimerminutes);
    s.playalarm = readSwitch("playalarm", false);
    s.playticking = readSwitch("playticking", false);
    s.skin = readText("skin", Defaults.skin);
    s.font = readText("font", Defaults.font);
    s.notifications = readSwitch("notifications", Defaults.notifications);
    plat::storeSync();
}

void writeSettingsStore(const Settings& s) {
    if (!plat::storeKeyExists("settings") && !plat::storeCreateKey("settings")) return;
    writeAll(s);
    plat::storeSync();
}

