// SPDX-License-Identifier: GPL-3.0-or-later
// The Check-Up command: the user's note and the run's event log, saved as a
// text file in the working directory for the maker.
#include "app/dialogs/check_up.h"

#include <cstdio>
#include <string>

#include "app/dialogs/help.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/services.h"
#include "support/format.h"

namespace {

// The note is one line: a line break that came in with pasted text counts
// as a blank. At most 60 characters are kept, then CR LF.
std::string oneLineNote(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text.substr(0, plat::dlg::NoteMaxChars) + "\r\n";
}

}  // namespace

void saveCheckUp(App& a) {
    bool save = false;
    plat::Dialog d;
    d.templateName = plat::dlg::Note.templateName;
    d.texts[plat::dlg::NoteText] = "";
    d.onCommand = [&](plat::Dialog& dlg, int id) {
        if (id == plat::dlg::NoteSave) {
            a.checkUpNote = oneLineNote(dlg.texts[plat::dlg::NoteText]);
            save = true;
        } else if (id == plat::dlg::NoteCancel) {
            save = false;
        } else {
            return false;
        }
        dlg.result = id;
        return true;
    };
    plat::runDialog(d);
    if (!save) return;
    a.dateStamp = plat::localTime();
    const auto& t = a.dateStamp;
    std::string name = formatText("%d%d%d_%02d%02d_%s%s.txt", t.year, t.month, t.day, t.hour, t.minute, ProductName,
                              ProductVersion);
    std::string content = a.checkUpNote + "--------------------------------\r\n\r\n";
    for (const auto& line : a.log.lines) content += line + "\r\n";
    if (!plat::writeFilePlain(a.workDir + plat::pathSeparator() + name, content.data(), content.size())) {
        plat::messageBox({"Error CreateFile!", "Error", plat::MbIconWarning});
        return;
    }
    plat::messageBox({"Check-up results saved in " + name + "\n\nPlease send this file to " + supportAddress() +
                          "\nThat will help us to fix new bugs.\n\nThank you.",
                      "Log file saved", plat::MbOk});
}
