// SPDX-License-Identifier: GPL-3.0-or-later
// The program's dialogs, one table each: the controls with their ids, texts
// and places. The logic fills and reads the controls by these ids; the window
// side builds and places every dialog from the same table, so the two can
// never disagree about an id or a text.
//
// Places are in dialog units: a quarter of the dialog font's average
// character width horizontally, an eighth of its height vertically. The
// dialog itself stands at its place relative to the owner's client area.
#pragma once
#include <cstddef>
#include <span>
#include <string_view>

namespace plat::dlg {

enum class Kind { Label, CheckBox, Edit, Combo, Button, DefaultButton, GroupBox, Picture };

enum Style : int {
    AlignLeft = 0,
    AlignRight = 1,
    AlignCentre = 2,
    DigitsOnly = 4,
    MultiLine = 8,  // a field that wraps its text (still one line of text)
};

// A control without an id of its own (texts, group boxes, pictures).
constexpr int NoId = -1;

struct Control {
    Kind kind;
    int id;
    const char* text;  // Windows-1252; for a picture its resource number in `picture`
    int x, y, w, h;    // dialog units; a combo's height includes its open list
    int style = AlignLeft;
    int picture = 0;
};

enum class Frame {
    Caption,     // title bar with the caption and a close box
    ThinBorder,  // no title bar, a thin border
};

struct Dialog {
    const char* templateName;
    const char* caption;
    const char* font;  // face and size the layout was made for
    int points;
    int x, y, w, h;    // dialog units, relative to the owner's client area
    Frame frame;
    int focusId;       // control that has the keyboard when the box opens; NoId: the first that takes it
    int escapeId;      // command that Escape sends; NoId: Escape does nothing
    std::span<const Control> controls;
};

// ---- ids the logic addresses ------------------------------------------
constexpr int IdOk = 1;
constexpr int IdCancel = 2;

constexpr int NoteText = 1000;
constexpr int NoteSave = 1001;
constexpr int NoteCancel = 1002;
constexpr int HelpWebsite = 1003;
constexpr int SettingsAlarm = 1004;
constexpr int SettingsTicking = 1005;
constexpr int SettingsPomodoro = 1006;
constexpr int SettingsSkin = 1007;
constexpr int SettingsFont = 1008;
constexpr int SettingsBreak = 1009;

// The note of the check-up keeps at most this many characters.
constexpr std::size_t NoteMaxChars = 60;

// ---- the tables --------------------------------------------------------
inline constexpr Control SettingsControls[] = {
    {Kind::Label, NoId, "Alarm sound", 34, 18, 40, 8, AlignRight},
    {Kind::Label, NoId, "Ticking sound", 26, 29, 48, 8, AlignRight},
    {Kind::Label, NoId, "Pomodoro", 36, 42, 37, 10, AlignRight},
    {Kind::Label, NoId, "Break (0 = disabled)", 19, 56, 68, 11, AlignRight},
    {Kind::Label, NoId, "To-do Sheet Skin", 16, 90, 57, 10, AlignRight},
    {Kind::Label, NoId, "Font", 49, 110, 22, 11, AlignRight},
    {Kind::CheckBox, SettingsAlarm, "", 78, 18, 10, 9},
    {Kind::CheckBox, SettingsTicking, "", 78, 29, 10, 9},
    {Kind::Edit, SettingsPomodoro, "", 84, 41, 20, 12, DigitsOnly | AlignCentre},
    {Kind::Edit, SettingsBreak, "", 94, 53, 28, 15},
    {Kind::Combo, SettingsSkin, "", 77, 88, 42, 39},
    {Kind::Combo, SettingsFont, "", 77, 108, 70, 56},
    {Kind::DefaultButton, IdOk, "OK", 31, 134, 34, 14},
    {Kind::Button, IdCancel, "Cancel", 71, 134, 33, 14},
};
inline constexpr Dialog Settings = {"DLG_SETTINGS", "Settings", "MS Sans Serif", 8, 160, 60, 162, 155,
                                    Frame::Caption, NoId, IdCancel, SettingsControls};

inline constexpr Control HelpControls[] = {
    {Kind::GroupBox, NoId, "Shortcut Keys", 7, 4, 200, 73},
    {Kind::Label, NoId, "F1 = help", 26, 18, 49, 9},
    {Kind::Label, NoId, "F2 = Open", 26, 28, 50, 10},
    {Kind::Label, NoId, "F5 = Start Timer", 26, 39, 53, 10},
    {Kind::Label, NoId, "F6 = Stop Timer", 26, 49, 54, 10},
    {Kind::Label, NoId, "F9 = Change Page", 26, 60, 66, 10},
    {Kind::Label, NoId, "Ctrl + S = save", 109, 18, 53, 10},
    {Kind::Label, NoId, "Ctrl + T = add a Pomodoro", 109, 28, 93, 10},
    {Kind::Label, NoId, "Ctrl + I = add an Interruption", 109, 39, 93, 10},
    {Kind::GroupBox, NoId, "Contact the Author", 7, 81, 200, 43},
    {Kind::Label, NoId, "To leave a Comment, Report a Bug\nor Request a New Feature", 16, 95, 123, 21},
    {Kind::Button, HelpWebsite, "Go to Website", 146, 92, 53, 24},
    {Kind::DefaultButton, IdOk, "OK", 80, 130, 53, 14},
};
inline constexpr Dialog Help = {"HELPDLG", "Help", "MS Sans Serif", 8, 100, 30, 214, 151,
                                Frame::Caption, IdOk, NoId, HelpControls};

inline constexpr Control AboutControls[] = {
    {Kind::Picture, NoId, "", 0, 7, 154, 142, AlignCentre, 117},
    {Kind::DefaultButton, IdOk, "&OK", 58, 150, 40, 11},
};
inline constexpr Dialog About = {"AboutDlg", "", "Arial", 8, 120, 21, 157, 167,
                                 Frame::ThinBorder, NoId, NoId, AboutControls};

inline constexpr Control NoteControls[] = {
    {Kind::Label, NoId,
     "This feature records on a file the main events which occurred at run-time during program execution.", 10, 8,
     222, 18, AlignCentre},
    {Kind::Label, NoId, "It can be useful to us when examining a possible malfunction.", 10, 28, 222, 10, AlignCentre},
    {Kind::GroupBox, NoId, "Add Your note to Check-Up results (optional), Max 60 chars", 10, 42, 222, 62},
    {Kind::Edit, NoteText, "", 18, 56, 206, 42, MultiLine},
    {Kind::DefaultButton, NoteSave, "Save", 60, 110, 50, 14},
    {Kind::Button, NoteCancel, "Cancel", 132, 110, 50, 14},
};
inline constexpr Dialog Note = {"SalvaLogDlg", "", "MS Sans Serif", 8, 30, 30, 242, 132,
                                Frame::ThinBorder, NoteText, NoId, NoteControls};

// The update check's notice: a window of its own that no button closes.
inline constexpr Control NoticeControls[] = {
    {Kind::Label, NoId, "Checking if\na newer version\nis available...", 4, 5, 75, 32, AlignCentre},
};
inline constexpr Dialog Notice = {"DLG_CHKVER", "", "MS Sans Serif", 8, 150, 60, 83, 42,
                                  Frame::ThinBorder, NoId, NoId, NoticeControls};

inline constexpr const Dialog* AllDialogs[] = {&Settings, &Help, &About, &Note, &Notice};

// The table of a template, or nullptr.
constexpr const Dialog* dialogNamed(std::string_view templateName) {
    for (const Dialog* d : AllDialogs)
        if (templateName == d->templateName) return d;
    return nullptr;
}

// The control with an id in a table, or nullptr.
constexpr const Control* controlWithId(const Dialog& d, int id) {
    for (const Control& c : d.controls)
        if (c.id == id) return &c;
    return nullptr;
}

// Dialog units to pixels, given the dialog font's average character width
// and height in pixels (rounded as the desktop rounds them).
constexpr int unitsToPixelsX(int units, int avgCharWidth) {
    return (units * avgCharWidth + (units >= 0 ? 2 : -2)) / 4;
}
constexpr int unitsToPixelsY(int units, int charHeight) {
    return (units * charHeight + (units >= 0 ? 4 : -4)) / 8;
}

}  // namespace plat::dlg
