// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core/commands.h"

#include "app/core/dispatch.h"
#include "app/core/startup.h"
#include "app/core/window_events.h"
#include "app/countdown/timer.h"
#include "app/dialogs/check_up.h"
#include "app/dialogs/help.h"
#include "app/dialogs/settings.h"
#include "app/editing/clipboard.h"
#include "app/editing/editor.h"
#include "app/files/daily_task.h"
#include "app/files/file_sync.h"
#include "app/files/inventory_file.h"
#include "app/files/month_stats.h"
#include "app/marks/scores.h"
#include "app/state/app.h"
#include "app/state/event_log.h"
#include "app/view/buttons.h"
#include "app/view/pages.h"
#include "app/view/render.h"
#include "app/view/sheet_page.h"
#include "app/view/stats_page.h"
#include "platform/modal.h"
#include "platform/services.h"
#include "platform/window.h"

namespace {

void saveBoth(App& a) {
    bool sheetSaved = saveDailyTask(a);
    // saveInventory stands first in the condition so that it runs even when the sheet failed to
    // save. The day change is followed only when both files were written.
    bool saved = saveInventory(a) && sheetSaved;
    // Today's record goes to disk with its sheet, so a power cut loses
    // neither, and the CSV export shows the day as soon as it is saved.
    if (sheetSaved) saveMonthStats(a);
    // The first save after midnight has put the run's day's sheet under its
    // own name; the new day begins now.
    if (saved) followDayChange(a);
}

// CmdTodoView and CmdInventoryView: load a text page's view from its saved caret
// without storing the caret of the page being left.
void loadPageView(App& a, int page) {
    // Any page other than PageTodo is treated as the inventory. view.edited is set to point into
    // the App itself, so later edits change that page's own lines.
    PageCaret& c = page == PageTodo ? a.todo.caret : a.inv.caret;
    a.view.edited = page == PageTodo ? &a.todo.lines : &a.inv.lines;
    a.view.caretX = c.x;
    a.view.caretY = c.y;
    a.view.currentLine = c.line;
    a.view.editingEnabled = true;
    selectLine(a, c.line);
    invalidateAll(a);
    plat::showCaret();
    plat::setCaretPos(a.view.caretX, a.view.caretY);
}

// Asked only for ids that onCommand has no case for: those from 2000 to 2011 are ignored quietly,
// except 2003, which is logged as "cmd?" like any other unknown id.
bool isSilent(int id) {
    return id == CmdNothing || (id >= 2000 && id <= 2011 && id != 2003 && id != CmdShutdownNow);
}

plat::MenuItem item(const char* text, int id, bool grayed = false) {
    return {plat::MenuItem::Command, text, id, grayed, {}};
}
// Separators and submenu headings carry id 0, the value the menu callers take as nothing chosen.
plat::MenuItem separator() { return {plat::MenuItem::Separator, "", 0, false, {}}; }
plat::MenuItem submenu(const char* text, std::vector<plat::MenuItem> children) {
    return {plat::MenuItem::Submenu, text, 0, false, std::move(children)};
}

// A line already done offers no external interruption, and its task description cannot be
// cancelled because that entry is grayed. The choice depends on view.currentLine, so the caret
// must be on the wanted line before the menu is built.
plat::MenuItem scoresMenu(App& a) {
    if (isLineDone(a, a.view.currentLine))
        return submenu("Scores..", {item("Pomodoro done \t[Ctrl+T]", CmdPomodoroMark),
                                    item("Add an Interruption \t[Ctrl+I]", CmdInterruption),
                                    item("Task Completed!", CmdTaskDone), separator(),
                                    item("Cancel Last Score", CmdCancelScore),
                                    item("Cancel Task description", CmdClearText, true)});
    return submenu("Scores..", {item("Pomodoro done \t[Ctrl+T]", CmdPomodoroMark),
                                item("Add an Interruption \t[Ctrl+I]", CmdInterruption),
                                item("Add an External Interr. \t[Ctrl+E]", CmdExternal),
                                item("Task Completed!", CmdTaskDone), separator(),
                                item("Cancel Last Score", CmdCancelScore),
                                item("Cancel Task description", CmdClearText)});
}

// The paste types its text; with Ctrl still counted as held every byte of
// it would be read as a shortcut.
void pasteByShortcut(App& a) {
    a.ctrlHeld = false;
    pasteText(a);
}

// CmdPaste. With Ctrl still held (a menu chosen with Ctrl down) every byte
// would be a Ctrl shortcut, some of which act on their own: only the
// character path itself gives their effect.
void pasteCommand(App& a) {
    if (!a.ctrlHeld) {
        pasteText(a);
        return;
    }
    // Checked before the clipboard is read, so a page without editable text neither types nor logs
    // anything.
    if (!a.view.editingEnabled || !a.view.edited) return;
    std::string text;
    if (plat::clipboardGetText(text)) typeTextByteByByte(a, text);
    else logSilentOwner(a);
}

// The Ctrl shortcuts of the text pages, the one table of them. A letter
// typed with Ctrl arrives as its control character (Ctrl+T as 20).
struct CtrlShortcut {
    // The letter must be one whose control code no other row uses, since onCtrlShortcut runs the
    // first match and stops.
    char letter;
    void (*run)(App&);
};
constexpr CtrlShortcut CtrlShortcuts[] = {
    {'C', copyLine},        {'E', addExternalInterruption}, {'I', addInternalInterruption}, {'S', saveBoth},
    {'T', addPomodoroMark}, {'V', pasteByShortcut},         {'X', cutLine},
};
// Keeps the low five bits, which is how ASCII maps a letter to its control character: 'C' is 0x43
// and gives 3, 'S' is 0x53 and gives 19.
constexpr unsigned char controlCodeOf(char letter) { return static_cast<unsigned char>(letter & 0x1F); }

}  // namespace

// Only reads the state, and is built anew for each right click, so the entries match the moment of
// opening. The clipboard entries need an editable page, the scores and sheet submenus need the
// to-do page.
plat::Menu buildContextMenu(App& a) {
    plat::Menu m;
    auto& items = m.items;
    if (a.timer.running) items.push_back(item("Stop Timer \t[F6]", CmdStopTimer));
    else items.push_back(item("Start Timer \t[F5]", CmdStartTimer));
    if (a.view.editingEnabled) {
        items.push_back(separator());
        items.push_back(item("Copy Line\t[Ctrl-C]", CmdCopy));
        items.push_back(item("Cut Line \t[Ctrl-X]", CmdCut));
        items.push_back(item("Paste    \t[Ctrl-V]", CmdPaste));
        items.push_back(separator());
    }
    if (a.view.currentPage == PageTodo) {
        items.push_back(scoresMenu(a));
        items.push_back(submenu("To-do Sheet..", {item("New", CmdNewList), item("Save \t[Ctrl+S]", CmdSave),
                                                  item("Open \t[F2]", CmdOpen), item("Import Task descr", CmdImport)}));
    }
    items.push_back(separator());
    items.push_back(submenu("Project support..", {item("Make a Donation", CmdDonate), item("Leave a Comment", CmdComment),
                                                  item("Launch a Check-Up", CmdCheckUp)}));
    // Grayed only while a Pomodoro is being timed; a timer running outside one leaves Settings
    // available.
    items.push_back(item("Settings", CmdSettings, a.timer.running && a.timer.inPomodoro));
    items.push_back(item("Quick Help \t[F1]", CmdQuickHelp));
    items.push_back(item("About", CmdAbout));
    items.push_back(separator());
    items.push_back(item("Exit", CmdExit));
    return m;
}

// Reached from dispatch for Command events and directly from the context and Help menus. The
// direct callers test a.destroyed themselves, since they bypass the guard at the top of dispatch.
void onCommand(App& a, int id) {
    switch (id) {
        case CmdAboutDark: showAboutBox(a, true); break;
        case CmdMinimize: plat::minimizeWindow(); break;
        case CmdStartTimer: startTimer(a); break;
        case CmdAbout: showAboutBox(a, false); break;
        case CmdPomodoroMark: addPomodoroMark(a); break;
        case CmdClearText: clearTaskText(a); break;
        case CmdInterruption: addInterruptionOnCurrentLine(a); break;
        case CmdSave: saveBoth(a); break;
        case CmdOpen: openDailyTask(a); break;
        case CmdClearScores: clearAllScores(a); break;
        case CmdCancelScore: cancelLastScore(a); break;
        case CmdStopTimer: stopTimer(a); break;
        case CmdExit: onExit(a); break;
        case CmdTaskDone: markTaskDone(a); break;
        case CmdCheckUp: saveCheckUp(a); break;
        case CmdImport: importTaskDescriptions(a); break;
        case CmdStatsPage: showStatisticsPage(a); break;
        case CmdTodoView: loadPageView(a, PageTodo); break;
        case CmdInventoryView: loadPageView(a, PageInventory); break;
        case CmdSettings: runSettingsCommand(a); break;
        case CmdQuickHelp: showHelpBox(a); break;
        // These ids share one handler, which gets the id to tell them apart.
        case CmdComment:
        case CmdDonate:
        case CmdHelpScores:
        case CmdHelpSettings:
        case CmdBooks:
        case CmdComingSoon:
        case CmdTools: openPageForCommand(a, id); break;
        case CmdNewList: newTodoList(a); break;
        case CmdPaste: pasteCommand(a); break;
        case CmdCopy: copyLine(a); break;
        case CmdCut: cutLine(a); break;
        case CmdExternal: addExternalInterruption(a); break;
        case CmdShutdownNow: shutdownSequence(a); break;
        default:
            if (!isSilent(id)) logEvent(a, "cmd?");
            break;
    }
}

void onKeyDown(App& a, int vk) {
    switch (vk) {
        case plat::VkF1: showHelpBox(a); break;
        case plat::VkF2: openDailyTask(a); break;
        case plat::VkF5: startTimer(a); break;
        case plat::VkF6:
            // F6 does nothing while the timer is stopped, whereas CmdStopTimer calls stopTimer
            // without this test.
            if (a.timer.running) stopTimer(a);
            break;
        case plat::VkEscape: plat::minimizeWindow(); break;
        // When an event's modifiers are unknown, dispatch leaves ctrlHeld as it was, so the
        // key-down and key-up of Ctrl itself have to keep it current.
        case plat::VkControl: a.ctrlHeld = true; break;
        default: onEditKey(a, vk); break;
    }
    // Runs after every key, including the function keys that open a box or a file, so the caret is
    // placed again whatever the key did.
    placeCaret(a);
}

void onKeyUp(App& a, int vk) {
    if (vk == plat::VkControl) a.ctrlHeld = false;
}

// Called by dispatch when onCharMessage returns true for a character. A code without a row in the
// table falls through with no effect and no log entry.
void onCtrlShortcut(App& a, unsigned char code) {
    for (const CtrlShortcut& s : CtrlShortcuts)
        if (controlCodeOf(s.letter) == code) {
            s.run(a);
            return;
        }
}

void showContextMenu(App& a, int x, int y) {
    // The click moves the caret before the menu is built, because the scores entries act on the
    // current line. If it returns false, no menu opens.
    if (!placeCaretByRightClick(a, x, y)) return;
    plat::Menu menu = buildContextMenu(a);
    int chosen = plat::trackPopupMenu(menu, plat::clientToScreen({x, y}));
    if (a.view.editingEnabled) plat::showCaret();
    placeCaret(a);
    // The program may have been closed while the menu was open; a command run then would act on a
    // window already gone.
    if (chosen && !a.destroyed) onCommand(a, chosen);
}

// The index is the one trackWindowButton returned to dispatch for a completed click, from 0 to 10.
// Negative results are filtered out there, and any other number does nothing here.
void runButtonAction(App& a, int index) {
    switch (index) {
        case 0: showHelpMenu(a); break;
        case 1: nextPage(a); break;
        case 2: previousPage(a); break;
        case 3: toggleTimer(a); break;
        case 4: addPomodoroMark(a); break;
        case 5: addInternalInterruption(a); break;
        case 6: addExternalInterruption(a); break;
        case 7: markTaskDone(a); break;
        case 8: copyLine(a); break;
        case 9:
            // Like the Ctrl+V shortcut, the button pastes as plain text even if Ctrl is down. The
            // menu's CmdPaste differs: with Ctrl held it sends each byte through the character
            // path.
            a.ctrlHeld = false;
            pasteText(a);
            break;
        case 10: cutLine(a); break;
        default: break;
    }
}

void showHelpMenu(App& a) {
    logEvent(a, "Help btn");
    using plat::MenuItem;
    auto cmd = [](const char* t, int id) { return MenuItem{MenuItem::Command, t, id, false, {}}; };
    MenuItem sep{MenuItem::Separator, "", 0, false, {}};
    plat::Menu m;
    // Two questions about scores and task descriptions share CmdHelpScores, and the alarm and skin
    // questions share CmdHelpSettings, so each pair leads to the same command.
    m.items = {cmd("Quick Help", CmdQuickHelp),
               cmd("Suggested Books", CmdBooks),
               cmd("Interesting Tools", CmdTools),
               cmd("Coming Soon..", CmdComingSoon),
               sep,
               MenuItem{MenuItem::Submenu, "How do I..", 0, false,
                        {cmd("Enable Timer Alarm?", CmdHelpSettings), cmd("Delete a score?", CmdHelpScores),
                         cmd("Delete a Task description?", CmdHelpScores), cmd("Change the window skin?", CmdHelpSettings)}},
               sep,
               MenuItem{MenuItem::Submenu, "Project support..", 0, false,
                        {cmd("Make a Donation", CmdDonate), cmd("Leave a Comment", CmdComment),
                         cmd("Launch a Check-Up", CmdCheckUp)}}};
    // The point is in window coordinates and has to be converted, as the popup is placed on the
    // screen.
    int chosen = plat::trackPopupMenu(m, plat::clientToScreen({614, 14}));
    if (chosen && !a.destroyed) onCommand(a, chosen);
}
