// SPDX-License-Identifier: GPL-3.0-or-later
// Modal interaction: message boxes, popup menus, the program's dialogs and
// the file chooser. Every call can be answered by a scripted user (tests),
// which also sees exactly what would have been shown.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

enum MessageBoxFlags : int {
    MbOk = 0x0,
    MbYesNoCancel = 0x3,
    MbYesNo = 0x4,
    MbIconError = 0x10,
    MbIconQuestion = 0x20,
    MbIconWarning = 0x30,
    MbIconInformation = 0x40,
    MbButtonsMask = 0xF,
    MbIconMask = 0xF0,
};

enum DialogResult : int { IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7 };

struct MessageBoxSpec {
    std::string text;     // Windows-1252 bytes
    std::string caption;
    int flags = 0;
    bool owned = true;    // owned by the main window
};
int messageBox(const MessageBoxSpec& spec);

// A popup menu, built item by item.
struct MenuItem {
    enum Kind { Command, Separator, Submenu } kind = Command;
    std::string text;
    int id = 0;
    bool grayed = false;
    std::vector<MenuItem> children;
};
struct Menu {
    std::vector<MenuItem> items;
};
// Shows the menu with its top-left corner at the screen point; returns the
// chosen command id or 0.
int trackPopupMenu(const Menu& menu, Point screen);

// A dialog of the program: the template name picks the layout; controls are
// addressed by id. The logic handles every button press through onCommand,
// which returns true when the dialog is to end (its result is then `result`).
struct Dialog {
    std::string templateName;
    std::map<int, bool> checks;                     // check boxes
    std::map<int, std::string> texts;               // edit fields and combo texts
    std::map<int, std::vector<std::string>> lists;  // combo box entries
    int result = 0;
    std::function<bool(Dialog&, int id)> onCommand;
    // Shows a message box owned by the dialog.
    int messageBox(const MessageBoxSpec& spec);
    // Runs onCommand for the button id; true when the dialog ended.
    bool press(int id);
};
int runDialog(Dialog& d);

struct OpenFileSpec {
    std::string title;
    std::vector<std::pair<std::string, std::string>> filters;  // name, patterns
    std::string initialDir;
    std::string defaultExt;
};
// Returns true and fills the full path and the file name when a file was chosen.
bool chooseOpenFile(const OpenFileSpec& spec, std::string& path, std::string& fileTitle);

// ---- the scripted user -------------------------------------------------
// Installing a script replaces every modal interaction above with a call to
// it; what was shown is recorded in shownLog() either way.
struct ScriptedUser {
    std::function<int(const MessageBoxSpec&)> messageBox;
    std::function<int(const Menu&, Point)> menu;
    std::function<int(Dialog&)> dialog;  // must end the dialog via press() or return a result
    std::function<bool(const OpenFileSpec&, std::string&, std::string&)> openFile;
};

}  // namespace plat
