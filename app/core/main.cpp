// SPDX-License-Identifier: GPL-3.0-or-later
// Klemmora: a sheet of paper for working by the Pomodoro method.
#include "app/core/command_line.h"
#include "app/core/startup.h"
#include "app/state/app.h"
#include "platform/events.h"

int main(int argc, char** argv) {
    if (auto answered = runCommandLine(argc, argv)) return *answered;
    if (!plat::initBackend(argc, argv)) return 0;
    App a;
    return runProgram(a);
}
