// SPDX-License-Identifier: GPL-3.0-or-later
// The Settings dialog: its rules live here, the dialog only shows them.
#include "app/dialogs/settings.h"

#include <algorithm>
#include <cctype>

#include "app/state/app.h"
#include "app/state/event_log.h"
#include "app/view/pages.h"
#include "app/view/render.h"
#include "app/view/sheet_page.h"
#include "platform/dialogs.h"
#include "platform/modal.h"
#include "platform/store.h"

namespace {

std::string lower(std::string s) {
    // The character is taken as unsigned because tolower is undefined for negative values, which a
    // plain char above 0x7F can have.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The first entry of the sorted list that begins with the value, letter case ignored.
std::string entryBeginningWith(std::vector<std::string> entries, const std::string& value) {
    // The list came in by value, so sorting it leaves the dialog's own order alone.
    std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) { return lower(x) < lower(y); });
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "tr" finds "Trebuchet MS". An empty value is a prefix of everything and yields the first
    // sorted entry.
    for (const auto& e : entries)
        if (lower(e).rfind(lower(value), 0) == 0) return e;
    return {};
}

// Reads a field as an unsigned number; anything that is not one reads as 0.
std::uint32_t fieldNumber(const std::string& text) {
    auto first = text.find_first_not_of(' ');
    auto last = text.find_last_not_of(' ');
    // Empty or all-blank text has to leave here, since the loop needs real positions to run
    // between.
    if (first == std::string::npos) return 0;
    std::uint64_t v = 0;
    for (auto i = first; i <= last; ++i) {
        // A sign, a tab or a blank between digits makes the whole field 0: " 25 " gives 25, but "2
        // 5" and "-5" give 0.
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
        v = v * 10 + static_cast<unsigned>(text[i] - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is;
        // 4294967296 already reads as 0.
        if (v > 0xFFFFFFFFu) return 0;
    }
    return static_cast<std::uint32_t>(v);
}

// Returns true once the dialog has its result, and false for an unknown command or a refused
// value.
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
    // Both ends are accepted. Text that is no number arrives as 0 and is refused here too.
    if (pom < 20 || pom > 45) {
        d.messageBox({"Minutes for a Pomodoro\nmust be within [20:45]", "Value entered out of range", plat::MbIconWarning});
        d.texts[plat::dlg::SettingsPomodoro] = "25";
        return false;
    }
    s.pomtimerminutes = pom;
    std::uint32_t brk = fieldNumber(d.texts[plat::dlg::SettingsBreak]);
    // The value is unsigned, so only the upper end needs a test; 0 is accepted, also when it comes
    // from unreadable text.
    if (brk >= 20) {
        d.messageBox({"Minutes for Break-Time\nmust be less than 20", "Value entered out of range", plat::MbIconWarning});
        // Written as one repeated character: GCC 12 at -O3 warns that assigning
        // the literal "0" here may overlap (-Wrestrict), a known false
        // positive of its string inlining that this form does not trigger.
        d.texts[plat::dlg::SettingsBreak].assign(1, '0');
        return false;
    }
    s.breaktimerminutes = brk;
    s.skin = d.texts[plat::dlg::SettingsSkin].substr(0, SettingTextMax);
    s.font = d.texts[plat::dlg::SettingsFont].substr(0, SettingTextMax);
    d.result = plat::IdOk;
    return true;
}

}  // namespace

void loadSettings(App& a) {
    std::vector<std::string> notes;
    if (std::string trouble = plat::storeTrouble(); !trouble.empty()) notes.push_back(trouble);
    readSettingsStore(a.settings, &notes);
    for (const auto& n : notes) logEvent(a, n);
    a.settingsInStore = a.settings;
}

void saveSettings(App& a) {
    // The store writer gets the previous snapshot, so the snapshot is renewed only after the call.
    writeSettingsStore(a.settings, &a.settingsInStore);
    a.settingsInStore = a.settings;
}

void runSettingsCommand(App& a) {
    // Taken before the dialog runs, because OK writes straight into the settings; the comparison
    // at the end needs the old skin and font.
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
    // New minutes or sounds need no redraw; only a different skin or font name does.
    if (a.settings.skin != a.settingsBackup.skin || a.settings.font != a.settingsBackup.font) {
        showPage(a, PageTodo);
        applySkinAndFont(a, a.settings.skin);
    }
}
