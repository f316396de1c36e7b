// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/harness.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "app/core/dispatch.h"
#include "app/core/startup.h"
#include "app/view/render.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/services.h"
#include "platform/session.h"
#include "platform/store.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "tests/world/world.h"

namespace fs = std::filesystem;

namespace {
// Far from zero, as a real machine's clock is after some uptime.
constexpr long long MonotonicStartMs = 86'400'000;
}  // namespace

// The condition is tested before any event runs, so one that already holds returns at once, and
// even a wait of 0 ms tests it once. The wait is measured on the real steady clock, so the frozen
// program clock cannot stall it.
bool eventually(const std::function<bool()>& holds, int withinMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(withinMs);
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        plat::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void KlemmoraTest::SetUp() {
    world::startBackend(true);
    site = world::makeSite("test");
    ASSERT_FALSE(site.root.empty()) << "no temporary folder";
    root = site.root;
    work = site.work;
    config = site.config;
    setClock(2026, 12, 13, 10, 0);
    plat::setMonotonicOverride(MonotonicStartMs);

    // The box is recorded before it is answered, so a test can check boxes it queued no answer
    // for. With the queue empty even a Yes/No box gets IdOk.
    user.messageBox = [this](const plat::MessageBoxSpec& s) {
        boxes.push_back(s);
        if (answers.empty()) return int(plat::IdOk);
        int r = answers.front();
        answers.pop_front();
        return r;
    };
    user.menu = [this](const plat::Menu& m, plat::Point) {
        menus.push_back(m);
        if (menuChoices.empty()) return 0;
        int r = menuChoices.front();
        menuChoices.pop_front();
        return r;
    };
    // A script replaces the default entirely: its return value is the result, and Cancel is not
    // pressed for it.
    user.dialog = [this](plat::Dialog& d) {
        dialogsShown.push_back(d.templateName);
        if (dialogScript) return dialogScript(d);
        d.press(plat::IdCancel);
        return d.result;
    };
    user.openFile = [this](const plat::OpenFileSpec& spec, std::string& p, std::string& title) {
        fileDialogs.push_back(spec);
        // An empty entry is used up by one cancelled chooser: with "" and then "a.pm2" queued, the
        // first Open is cancelled and the second gets a.pm2.
        if (filesToOpen.empty() || filesToOpen.front().empty()) {
            if (!filesToOpen.empty()) filesToOpen.pop_front();
            return false;
        }
        p = filesToOpen.front();
        filesToOpen.pop_front();
        title = fs::path(p).filename().string();
        return true;
    };
    // The user is passed by address and its lambdas capture this fixture, so both must outlive the
    // program's use of them.
    plat::setScriptedUser(&user);
    plat::setUrlSink([this](const std::string& u) { urlsOpened.push_back(u); });
    app = std::make_unique<App>();
}

void KlemmoraTest::TearDown() {
    world::endProgram(app);
    world::resetPlatform();
    world::removeSite(site);
}

void KlemmoraTest::setClock(int year, int month, int day, int hour, int minute) {
    plat::setClockOverride(plat::LocalTime{year, month, day, hour, minute, 0});
}

// Moves only the monotonic clock: 1500 ms after the start value of 86,400,000 it reads 86,401,500,
// while the local time from setClock stays put.
void KlemmoraTest::passTime(long long ms) { plat::setMonotonicOverride(plat::monotonicMs() + ms); }

void KlemmoraTest::writeWorkDir() { world::nameWorkDir(site); }

// Any status but Ok gives "<missing>"; a value stored as empty text comes back empty.
std::string KlemmoraTest::stored(const char* name) const {
    std::string v;
    return plat::storeReadString(name, v) == plat::StoreStatus::Ok ? v : "<missing>";
}

void KlemmoraTest::makeWorkFolders() { world::makeWorkFolders(site); }

void KlemmoraTest::startProgram() {
    writeWorkDir();
    // A failure here leaves only this function; the calling test runs on unless it checks for it.
    ASSERT_TRUE(world::startProgram(a()));
    // What the program does right after its first frame.
    afterFirstFrame(a());
}

void KlemmoraTest::restartProgram() {
    // A test may already have exited the program, and shutdown must not run twice. Recorded boxes
    // and queued answers carry over to the new program.
    if (!a().destroyed) shutdownSequence(a());
    world::endProgram(app);
    app = std::make_unique<App>();
    startProgram();
}

void KlemmoraTest::key(int vk) { sendKeyDown(a(), vk); }
void KlemmoraTest::keyUp(int vk) { sendKeyUp(a(), vk); }
void KlemmoraTest::chr(unsigned char c) { sendChar(a(), c); }
void KlemmoraTest::type(const std::string& text) {
    for (char c : text) chr(static_cast<unsigned char>(c));
}
void KlemmoraTest::command(int id) { sendCommand(a(), id); }
void KlemmoraTest::lclick(int x, int y) {
    dispatch(a(), {plat::EventKind::LButtonDown, 0, 0, x, y});
    dispatch(a(), {plat::EventKind::LButtonUp, 0, 0, x, y});
}
void KlemmoraTest::rclick(int x, int y) { dispatch(a(), {plat::EventKind::RButtonUp, 0, 0, x, y}); }
void KlemmoraTest::ctrl(char letter) {
    key(plat::VkControl);
    key(std::toupper(letter));
    // The character is the letter's control code: 's' becomes 'S' (83), and 83 - 65 + 1 = 19. This
    // holds for A to Z only.
    chr(static_cast<unsigned char>(std::toupper(letter) - 'A' + 1));
    keyUp(plat::VkControl);
}

std::string KlemmoraTest::line(int row) const {
    const char* t = app->view.edited->lineText[row];
    // A full row has no terminating zero, so the length is capped at LineBytes.
    return std::string(t, strnlen(t, LineBytes));
}

std::string KlemmoraTest::todoLine(int row) const {
    const char* t = app->todo.lines.lineText[row];
    return std::string(t, strnlen(t, LineBytes));
}
