// SPDX-License-Identifier: GPL-3.0-or-later
// The day's To-do Sheet file: load at start, save, open, import, new list.
#pragma once
#include <string>

struct App;

void loadStartSheet(App& a);
// Ctrl+S of the To-do Sheet: writes its file, remembers it as the one the
// next start opens ("last2dofilename") and shows its name on the title
// strip. Returns true when the file was written. A failed save leaves the
// sheets marked as modified, so the prompt at exit asks again.
bool saveDailyTask(App& a);
void openDailyTask(App& a);           // CmdOpen
void importTaskDescriptions(App& a);  // CmdImport
void newTodoList(App& a);             // CmdNewList
// Asks to save a modified sheet. Returns false when the user chose to save
// and a save failed: the caller must then keep the sheet as it is.
bool promptSaveChanges(App& a);
// Where a save puts the sheet under its (saved) title, which names the same
// day as sheetFileTitle: the run's day's own sheet into that day's month
// folder, any other into the month of the last clock reading.
std::string sheetSavePath(const App& a, const std::string& title);

// Puts a loaded sheet's stored marks into its lines and counts them. Marks
// a line cannot take (beyond the eighth, or after its done mark: a damaged
// file) are skipped quietly and reported in one message naming the file.
void takeStoredMarks(App& a);

// Shared by the loaders of this file: empties the To-do Sheet's text, its
// marks and the day's counters (stored marks only when asked).
void clearTodoSheet(App& a, bool storedMarksToo);
