// Settings live in the user's settings store; a missing value is written
// back with its default, so the store always shows what the program uses.
#include "storage/settings.h"

#include <algorithm>
#include <cctype>

#include "app/app.h"
#include "platform/dialogs.h"
#include "platform/modal.h"
#include "platform/store.h"
#include "platform/window.h"
#include "sheet/render.h"

namespace {

const Settings Defaults{};

std::string key(const char* name) { return std::string("settings/") + name; }

std::uint32_t readNumber(const char* name, std::uint32_t fallback) {
    std::uint32_t v = 0;
    if (plat::storeReadNumber(key(name), v) == plat::StoreStatus::Ok) return v;
    plat::storeWriteNumber(key(name), fallback);
    return fallback;
}

std::string readText(const char* name, const std::string& fallback) {
    std::string v;
    if (plat::storeReadString(key(name), v) == plat::StoreStatus::Ok) return v.substr(0, SettingTextMax);
    plat::storeWriteString(key(name), fallback);
    return fallback;
}

bool readSwitch(const char* name, bool fallback) {
    return readText(name, fallback ? "on" : "off") == "on";
}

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

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The first entry of the sorted list that begins with the value, letter case ignored.
std::string entryBeginningWith(std::vector<std::string> entries, const std::string& value) {
    std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) { return lower(x) < lower(y); });
    for (const auto& e : entries)
        if (lower(e).rfind(lower(value), 0) == 0) return e;
    return {};
}

// Reads a field as an unsigned number; anything that is not one reads as 0.
std::uint32_t fieldNumber(const std::string& text) {
    auto first = text.find_first_not_of(' ');
    auto last = text.find_last_not_of(' ');
    if (first == std::string::npos) return 0;
    std::uint64_t v = 0;
    for (auto i = first; i <= last; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
        v = v * 10 + static_cast<unsigned>(text[i] - '0');
        if (v > 0xFFFFFFFFu) return 0;
    }
    return static_cast<std::uint32_t>(v);
}

bool onSettingsCommand(App& a, plat::Dialog& d, int id) {
    Settings& s = a.settings;
    if (id == plat::IdCancel) {
        d.result = plat::IdCancel;
        return true;
    }
    if (id != plat::IdOk) return false;
    s.playalarm = d.checks[plat::dlg::SettingsAlarm];
    s.playticking = d.checks[plat::dlg::SettingsTicking];
    std::uint32_t pom = fieldNumber(d.texts[plat::dlg::SettingsPomodoro]);
    if (pom < 20 || pom > 45) {
        d.messageBox({"Minutes for a Pomodoro\nmust be within [20:45]", "Value entered out of range", plat::MbIconWarning});
        d.texts[plat::dlg::SettingsPomodoro] = "25";
        return false;
    }
    s.pomtimerminutes = pom;
    std::uint32_t brk = fieldNumber(d.texts[plat::dlg::SettingsBreak]);
    if (brk >= 20) {
        d.messageBox({"Minutes for Break-Time\nmust be less than 20", "Value entered out of range", plat::MbIconWarning});
        d.texts[plat::dlg::SettingsBreak] = "0";
        return false;
    }
    s.breaktimerminutes = brk;
    s.skin = d.texts[plat::dlg::SettingsSkin].substr(0, SettingTextMax);
    s.font = d.texts[plat::dlg::SettingsFont].substr(0, SettingTextMax);
    d.result = plat::IdOk;
    return true;
}

}  // namespace

int readSetupValue(const std::string& name, std::string& out, std::size_t limit) {
    if (!plat::storeKeyExists("")) return -96;
    std::string v;
    if (plat::storeReadString(name, v) != plat::StoreStatus::Ok || v.size() + 1 > limit) return -95;
    out = v;
    return 0;
}

std::uint32_t countStart() {
    if (plat::storeKeyExists("")) {
        std::uint32_t n = 0;
        n = plat::storeReadNumber("sgcn", n) == plat::StoreStatus::Ok ? n + 1 : 1;
        plat::storeWriteNumber("sgcn", n);
        plat::storeSync();
        return n;
    }
    if (plat::storeCreateKey("")) plat::storeWriteNumber("sgcn", 1);
    plat::storeSync();
    return 1;
}

void loadSettings(App& a) {
    Settings& s = a.settings;
    if (!plat::storeKeyExists("settings")) {
        s = Defaults;
        if (plat::storeCreateKey("settings")) writeAll(Defaults);
        plat::storeSync();
        return;
    }
    plat::Point screen = plat::screenSize();
    s.tmrwndx = readNumber("tmrwndx", 0);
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

void saveSettings(const App& a) {
    if (!plat::storeKeyExists("settings") && !plat::storeCreateKey("settings")) return;
    writeAll(a.settings);
    plat::storeSync();
}

void runSettingsCommand(App& a) {
    a.settingsBackup = a.settings;
    plat::Dialog d;
    d.templateName = plat::dlg::Settings.templateName;
    d.checks[plat::dlg::SettingsAlarm] = a.settings.playalarm;
    d.checks[plat::dlg::SettingsTicking] = a.settings.playticking;
    d.texts[plat::dlg::SettingsPomodoro] = std::to_string(a.settings.pomtimerminutes);
    d.texts[plat::dlg::SettingsBreak] = std::to_string(a.settings.breaktimerminutes);
    d.lists[plat::dlg::SettingsSkin] = {"classic", "white"};
    d.lists[plat::dlg::SettingsFont] = {"Bradley Hand ITC", "Arial", "Times New Roman", "Trebuchet MS"};
    d.texts[plat::dlg::SettingsSkin] = entryBeginningWith(d.lists[plat::dlg::SettingsSkin], a.settings.skin);
    d.texts[plat::dlg::SettingsFont] = entryBeginningWith(d.lists[plat::dlg::SettingsFont], a.settings.font);
    d.onCommand = [&a](plat::Dialog& dlg, int id) { return onSettingsCommand(a, dlg, id); };
    if (plat::runDialog(d) != plat::IdOk) return;
    saveSettings(a);
    if (a.settings.skin != a.settingsBackup.skin || a.settings.font != a.settingsBackup.font) {
        showPage(a, PageTodo);
        applySkinAndFont(a, a.settings.skin);
    }
}
