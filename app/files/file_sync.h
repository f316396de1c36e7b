// SPDX-License-Identifier: GPL-3.0-or-later
// The data files may be changed by another program while Klemmora runs: a
// sync tool delivering another machine's edits, a network share, a second
// copy on another desktop. Klemmora remembers what it last read from or
// wrote to each file and looks again just before it writes: a change made
// elsewhere is taken in when this run has nothing unsaved in that file, and
// kept beside it (`<name>.conflict-<host>-<time>`) when it has.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cycle/tally.h"

#include "app/state/app.h"

std::uint64_t bytesHash(const void* data, std::size_t size);

// The file the To-do Sheet is saved to, as the next save names it.
std::string todoSavePath(const App& a);
// Follows the To-do Sheet's file anew (start-up, Open, Import, New, a new
// day). When the sheet was just read from that file, its bytes are given.
void trackTodo(App& a, const std::vector<unsigned char>* readBytes = nullptr);
void trackInventory(App& a, const std::vector<unsigned char>* readBytes);
// The loaders' part: the file as read (no bytes: there was none).
void noteRead(SyncedFile& f, const std::string& path, const std::vector<unsigned char>* bytes);
// What the pages hold now is what matches their files (at the end of the
// window's creation, once the stored marks are counted).
void noteTodoContent(App& a);
void noteInventoryContent(App& a);
// After a write of the file: what was written is what the file and the page hold.
void trackWritten(SyncedFile& f, const std::string& path, const std::vector<unsigned char>& bytes);

// Just before a save. Write: go on and save. Reloaded: the file was
// changed elsewhere and this run had nothing unsaved in it, so its new
// content is now on the page and there is nothing to write. Refused:
// nothing may be written now (the reason was shown).
enum class SaveCheck { Write, Reloaded, Refused };
SaveCheck checkTodoBeforeSave(App& a, const std::vector<unsigned char>& mine);
SaveCheck checkInventoryBeforeSave(App& a, const std::vector<unsigned char>& mine);

// The name beside a file under which another version of it is kept.
std::string conflictPath(const std::string& path, const std::string& host, const std::string& time);

// Starts (or renews) watching the folders of the followed files; a change
// there is looked at at once.
void watchDataFiles(App& a);
void stopWatchingDataFiles();
// What the watcher calls: a page without unsaved edits shows the file's new
// content; one with unsaved edits waits for its next save.
void onDataFilesChanged(App& a);

// The day the run counts into (its start day, until a new day begins).
bool isRunDayToday(const App& a);
// After midnight, once no Pomodoro is running: the run's day's sheet is
// saved under that day, the month records are written, and the new day
// begins with the usual carry-over (or with its own file, when another
// machine made it). False when the old day's sheet could not be saved.
bool followDayChange(App& a);
// The same at the user's first key or click after midnight, when nothing is
// unsaved: what is typed then belongs to the new day.
void beginNewDayIfIdle(App& a);
