// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh, complete program for each test: a temporary working directory,
// a real settings file, real pictures and fonts on Qt's offscreen platform
// (tests/world/world.h). The only stand-in is the scripted user at boxes,
// menus and dialogs.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/state/app.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/types.h"
#include "tests/world/world.h"

// Lets the program's events run until the condition holds, five seconds at
// most unless told; true if it came to hold. Tests assert on the answer:
// the waiting checks of Qt's test library report to that library, which
// gtest never hears of, so a wait that runs out there passes here.
bool eventually(const std::function<bool()>& holds, int withinMs = 5000);

class KlemmoraTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    App& a() { return *app; }
    // Fixes the local clock (the program reads every date through it).
    void setClock(int year, int month, int day, int hour = 10, int minute = 0);
    // The clock that measures how long things last stands still in tests;
    // this moves it on, as time passing or a machine asleep would.
    void passTime(long long ms);
    // Names the working directory in the settings store, as the set-up program does.
    void writeWorkDir();
    // A value of the settings store as the program reads it, "<missing>" if none.
    std::string stored(const char* name) const;
    void makeWorkFolders();  // dailytask/ and stats/
    // Runs start-up and window creation and gives the window the focus.
    void startProgram();
    // Throws the program state away and starts a new one on the same files.
    void restartProgram();

    void key(int vk);
    void keyUp(int vk);
    void chr(unsigned char c);
    void type(const std::string& text);
    void command(int id);
    void lclick(int x, int y);
    void rclick(int x, int y);
    void ctrl(char letter);  // Ctrl + letter as key-down, character and key-up
    std::string line(int row) const;  // text of the edited sheet's row
    std::string todoLine(int row) const;
    // A file of the working directory, spelled as the program spells it.
    std::string path(const std::string& rel) const {
        std::string p = work + plat::pathSeparator();
        for (char c : rel) p += c == '/' ? plat::pathSeparator() : c;
        return p;
    }

    world::Site site;
    std::string root, work, config;  // the site's folders
    std::unique_ptr<App> app;

    // The scripted user.
    plat::ScriptedUser user;
    std::vector<plat::MessageBoxSpec> boxes;
    std::deque<int> answers;  // next answers to message boxes; IdOk when empty
    std::vector<plat::Menu> menus;
    std::deque<int> menuChoices;  // 0 when empty
    std::function<int(plat::Dialog&)> dialogScript;
    std::vector<std::string> dialogsShown;
    std::deque<std::string> filesToOpen;  // empty text: the chooser is cancelled
    std::vector<plat::OpenFileSpec> fileDialogs;
    std::vector<std::string> urlsOpened;
};
