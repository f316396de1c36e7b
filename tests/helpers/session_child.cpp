// SPDX-License-Identifier: GPL-3.0-or-later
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
//
// Two working copies on one folder stand for two machines:
//
//   klemmora_session_child <year> <month> <day> save <text>
//       types the text, adds a Pomodoro mark with Ctrl+T and saves with
//       Ctrl+S, then "ready"
//   klemmora_session_child <year> <month> <day> follow <text>
//       says "ready" and waits, unmodified, until line 1 of the To-do Sheet
//       shows something ("saw: <line>"); then types the text on line 2,
//       saves with Ctrl+S and says "saved"
//   klemmora_session_child <year> <month> <day> conflict <text>
//       types the text, says "ready", waits until the day's file is there
//       (another copy saved it), saves with Ctrl+S, then says "saved"
//   klemmora_session_child <year> <month> <day> check <text>
//       types the text and starts and stops a Pomodoro, which starts the
//       version check when it is due; once the request is under way it says
//       "checking" and chooses Exit in the context menu
//   klemmora_session_child <year> <month> <day> checkwait <text>
//       the same, but after "checking" it waits (for a signal, say)
//
// In these modes every message box is answered with Enter (its first
// button) once it shows, after a "box: <text>" line, and the context menu
// with the entry that is wanted.
#include <unistd.h>

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "app/core/startup.h"
#include "app/files/daily_task.h"
#include "app/files/file_sync.h"
#include "app/state/app.h"
#include "platform/events.h"
#include "platform/qt/qt_state.h"
#include "platform/qt/widgets_qt.h"
#include "platform/services.h"
#include "platform/testing.h"
#include "storage/task_file_format.h"

namespace {

void say(const std::string& s) {
    std::string line = s + "\n";
    if (::write(1, line.data(), line.size()) < 0) std::perror("write");
}

std::string oneLine(std::string s) {
    std::replace(s.begin(), s.end(), '\n', ' ');
    return s;
}

// The user at the desktop: a box is read and answered with Enter, the
// context menu's Exit is chosen with the keys.
void answerWhatShows() {
    auto* answerer = new QTimer(qApp);
    QObject::connect(answerer, &QTimer::timeout, [] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* act : menu->actions()) {
                if (!act->text().startsWith("Exit")) continue;
                menu->setActiveAction(act);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (!box->isVisible()) return;
            say("box: " + oneLine(box->text().toStdString()));
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    answerer->start(50);
}

// Runs `then` once `ready` holds, looking every 20 ms.
void whenReady(std::function<bool()> ready, std::function<void()> then) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, ready, then] {
        if (!ready()) return;
        poll->stop();
        poll->deleteLater();
        then();
    });
    poll->start(20);
}

std::string line1(const App& a) {
    const char* t = a.todo.lines.lineText[0];
    return std::string(t, strnlen(t, LineBytes));
}

bool twoCopiesMode(App& a, QWidget* w, const std::string& mode, const std::string& text) {
    if (mode == "save") {
        QTest::keyClicks(w, QString::fromUtf8(text.c_str()));
        QTest::keyClick(w, Qt::Key_T, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
        say("ready");
        return true;
    }
    if (mode == "follow") {
        say("ready");
        whenReady([&a] { return !line1(a).empty(); },
                  [&a, w, text] {
                      say("saw: " + line1(a));
                      QTest::keyClick(w, Qt::Key_Down);
                      QTest::keyClicks(w, QString::fromUtf8(text.c_str()));
                      QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
                      say("saved");
                  });
        return true;
    }
    if (mode == "conflict") {
        QTest::keyClicks(w, QString::fromUtf8(text.c_str()));
        say("ready");
        std::string file = todoSavePath(a);
        whenReady(
            [file] {
                std::error_code ec;
                return std::filesystem::file_size(file, ec) == DailyTaskFileBytes;
            },
            [w] {
                QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
                say("saved");
            });
        return true;
    }
    if (mode == "check" || mode == "checkwait") {
        bool exit = mode == "check";
        QTest::keyClicks(w, QString::fromUtf8(text.c_str()));
        QTest::keyClick(w, Qt::Key_F5);
        QTest::keyClick(w, Qt::Key_F6);
        whenReady(
            [&a] {
                const auto& l = a.log.lines;
                return std::find(l.begin(), l.end(), "Step 20..") != l.end();
            },
            [w, exit] {
                say("checking");
                if (exit) QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, QPoint(120, 100));
            });
        return true;
    }
    return false;
}

void perform(App& a, const std::string& mode, const std::string& text) {
    QWidget* w = plat::qt::backend().main.data();
    if (!w || !QTest::qWaitForWindowExposed(w)) {
        say("no window");
        return;
    }
    if (mode == "save" || mode == "follow" || mode == "conflict" || mode == "check" || mode == "checkwait")
        answerWhatShows();
    if (twoCopiesMode(a, w, mode, text)) return;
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
    int code = 0;
    {
        App a;
        // Runs once the event loop is going, that is once the window is shown.
        QTimer::singleShot(0, [&a, mode, text] { perform(a, mode, text); });
        code = runProgram(a);
        for (const auto& line : a.log.lines) say("log: " + line);
    }
    say("exit " + std::to_string(code));
    return code;
}
