// SPDX-License-Identifier: GPL-3.0-or-later
// A whole session of the program in a process of its own, for the tests
// that put something unreadable (a pipe, a folder, a file without rights) in
// place of a data file: such a file must not hang the start or a command,
// and must come through the session untouched. The test can run this
// process as a user without rights to the file.
//
//   klemmora_files_child <workDir> <configDir> <year> <month> <day> <openPath>
//
// The session: start-up and window creation (Qt's offscreen platform), Open
// and Import of <openPath>, typing a word, Ctrl+S, then Exit answering Yes to
// the save prompt, and Exit again answering No if the first one stayed open.
// Each message box is printed as one line "box: <caption>: <text>" with its
// line breaks as "\n"; "exited" follows when the program closed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/core/dispatch.h"
#include "app/core/startup.h"
#include "app/state/app.h"
#include "app/view/render.h"
#include "platform/events.h"
#include "platform/modal.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace {

std::string oneLine(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

void ctrlKey(App& a, char letter) {
    sendKeyDown(a, plat::VkControl);
    sendKeyDown(a, letter);
    sendChar(a, static_cast<unsigned char>(letter - 'A' + 1));
    sendKeyUp(a, plat::VkControl);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: klemmora_files_child <workDir> <configDir> <y> <m> <d> <openPath>\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string work = argv[1], openPath = argv[6];
    if (!plat::initBackend(0, nullptr)) return 3;
    plat::storeUseFolder(argv[2]);
    plat::storeWriteString("wkdir", work);
    plat::storeSync();
    plat::setClockOverride(plat::LocalTime{std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), 10, 0, 0});

    int yesNoAsked = 0;
    plat::ScriptedUser user;
    user.messageBox = [&](const plat::MessageBoxSpec& s) {
        std::printf("box: %s: %s\n", s.caption.c_str(), oneLine(s.text).c_str());
        if ((s.flags & plat::MbButtonsMask) != plat::MbYesNo) return int(plat::IdOk);
        return ++yesNoAsked == 1 ? int(plat::IdYes) : int(plat::IdNo);
    };
    user.menu = [](const plat::Menu&, plat::Point) { return 0; };
    user.dialog = [](plat::Dialog& d) {
        d.press(plat::IdCancel);
        return d.result;
    };
    user.openFile = [&](const plat::OpenFileSpec&, std::string& path, std::string& title) {
        path = openPath;
        title = openPath.substr(openPath.find_last_of('/') + 1);
        return true;
    };
    plat::setScriptedUser(&user);

    App a;
    startupLoad(a);
    if (!createMainWindowSequence(a)) return 4;
    dispatch(a, {plat::EventKind::SetFocus});
    afterFirstFrame(a);
    std::printf("started\n");

    sendCommand(a, CmdOpen);
    sendCommand(a, CmdImport);
    for (char c : std::string("Typed ")) sendChar(a, static_cast<unsigned char>(c));
    ctrlKey(a, 'S');
    sendCommand(a, CmdExit);
    if (!a.destroyed) sendCommand(a, CmdExit);
    if (a.destroyed) std::printf("exited\n");
    plat::setScriptedUser(nullptr);
    return 0;
}
