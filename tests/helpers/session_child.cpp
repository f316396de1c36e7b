// The program as its entry routine runs it, for the tests of its life as a
// process: signals, a second start, messages from other programs. The
// settings store and the runtime folder come from the environment, as for
// the real program; the clock is set to the given date so the test knows
// the day's file names.
//
//   klemmora_session_child <year> <month> <day> idle
//   klemmora_session_child <year> <month> <day> type <text>
//   klemmora_session_child <year> <month> <day> work <text>
//   klemmora_session_child <year> <month> <day> box|help <text>
//   klemmora_session_child <year> <month> <day> stuck <text>
//
// Once the window is shown, "type" types the text into it and "work" also
// adds two Pomodoro marks with Ctrl+T and starts a Pomodoro with F5, all
// as key events through the real window; "box" and "help" type the text and
// open a message box or the help dialog with a key, and leave it open;
// "stuck" types the text and then never returns to the event loop. Then
// it writes "ready" to its
// standard output. When the program has ended it writes its event log,
// one "log: " line per entry.
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/startup.h"
#include "platform/events.h"
#include "platform/qt/qt_state.h"
#include "platform/qt/widgets_qt.h"
#include "platform/services.h"

namespace {

void say(const std::string& s) {
    std::string line = s + "\n";
    if (::write(1, line.data(), line.size()) < 0) std::perror("write");
}

void perform(const std::string& mode, const std::string& text) {
    QWidget* w = plat::qt::backend().main.data();
    if (!w || !QTest::qWaitForWindowExposed(w)) {
        say("no window");
        return;
    }
    if (mode != "idle") QTest::keyClicks(w, QString::fromUtf8(text.c_str()));
    if (mode == "work") {
        QTest::keyClick(w, Qt::Key_T, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_T, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_F5);
    }
    if (mode == "stuck") {
        // The UI thread stops handling anything, as a save on a hung
        // network share would keep it.
        say("ready");
        for (;;) ::pause();
    }
    if (mode == "box" || mode == "help") {
        // The key below opens a modal box and returns only when it closes;
        // "ready" is said from inside the box's own event loop.
        QTimer::singleShot(0, [] { say("ready"); });
        if (mode == "box") {
            QTest::keyClick(w, Qt::Key_Down);
            QTest::keyClick(w, Qt::Key_F5);  // on an empty line: refused with a message box
        } else {
            QTest::keyClick(w, Qt::Key_F1);  // the help dialog
        }
        return;
    }
    say("ready");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: klemmora_session_child <y> <m> <d> idle|type <text>|work <text>\n");
        return 2;
    }
    plat::initBackend(argc, argv);
    plat::setClockOverride(plat::LocalTime{std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), 10, 0, 0});
    std::string mode = argv[4], text = argc > 5 ? argv[5] : "";
    // Runs once the event loop is going, that is once the window is shown.
    QTimer::singleShot(0, [mode, text] { perform(mode, text); });
    int code = 0;
    {
        App a;
        code = runProgram(a);
        for (const auto& line : a.log.lines) say("log: " + line);
    }
    say("exit " + std::to_string(code));
    return code;
}
