// SPDX-License-Identifier: GPL-3.0-or-later
// The program as the fuzz targets see it: started once per fuzzing process
// the way it starts for a user, then fed one input after another.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/state/app.h"
#include "platform/modal.h"

struct FuzzWorld {
    std::string root;    // temporary folder removed at exit
    std::string work;    // the working directory, with dailytask/ and stats/
    std::string config;  // the settings store's own folder
    std::unique_ptr<App> app;
    plat::ScriptedUser user;
    // Answers to Yes/No boxes, one bit each from the input (set: Yes);
    // boxes past the given bits get No, so nothing is saved by surprise.
    std::uint32_t answerBits = 0;
    int boxesShown = 0;
    // The command chosen from the next popup menu; 0 dismisses it.
    int menuChoice = 0;
    // What the file chooser returns; empty cancels it.
    std::string fileToOpen;
};

// The program started on offscreen Qt with its own working directory,
// settings store, a fixed clock (13 December 2026, 10:00) and a scripted
// user, made on the first call. libFuzzer gives its entry point no place to
// keep state, and a fresh window per input would cost more than the input.
// The world's own LLVMFuzzerInitialize makes it before the first input.
FuzzWorld& fuzzWorld();

// The fuzz input as a file; a failed write stops the run, since a target
// reading a file that was never written would test nothing.
void writeInputFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// A broken property of the program is a finding like a crash: the message
// goes to stderr and the run aborts, so libFuzzer keeps the input.
[[noreturn]] void fuzzFailure(const char* what, const char* file, int line);
#define FUZZ_CHECK(cond, what)                                  \
    do {                                                        \
        if (!(cond)) fuzzFailure(what, __FILE__, __LINE__);     \
    } while (0)
