// SPDX-License-Identifier: GPL-3.0-or-later
// The identifiers of the main window's message interface: its commands (menu
// items, buttons, other programs), its private messages and its timers. A
// leaf header, so that a file naming a command need not see the dispatcher.
#pragma once

// Command identifiers of the main window.
enum CommandId : int {
    CmdAboutDark = 1000,
    CmdMinimize = 1001,
    CmdStartTimer = 1100,
    CmdAbout = 1101,
    CmdNothing = 1102,
    CmdPomodoroMark = 1103,
    CmdClearText = 1104,
    CmdInterruption = 1105,
    CmdSave = 1106,
    CmdOpen = 1107,
    CmdClearScores = 1108,
    CmdCancelScore = 1109,
    CmdStopTimer = 1110,
    CmdExit = 1111,
    CmdTaskDone = 1112,
    CmdComment = 1113,
    CmdCheckUp = 1114,
    CmdImport = 1115,
    CmdStatsPage = 1116,
    CmdTodoView = 1117,
    CmdSettings = 1118,
    CmdQuickHelp = 1119,
    CmdDonate = 1120,
    CmdHelpScores = 1121,
    CmdHelpSettings = 1122,
    CmdBooks = 1123,
    CmdComingSoon = 1124,
    CmdNewList = 1125,
    CmdInventoryView = 1126,
    CmdTools = 1127,
    CmdPaste = 1128,
    CmdCopy = 1129,
    CmdCut = 1130,
    CmdExternal = 1131,
    CmdShutdownNow = 2008,
};

enum PrivateMessage : int {
    MsgForeground = 1025,
    MsgSwitchUpdateTimer = 1026,
    MsgDeleteBeforeCaret = 1027,
    MsgInsertTab = 1028,
};

enum TimerIdent : int {
    TimerCountdown = 400,
    TimerUpdateCheck = 401,
    TimerNotice = 402,
    TimerPreparePages = 403,  // prepares the hidden pages and the tray icon once the first frame is shown
};
