// SPDX-License-Identifier: GPL-3.0-or-later
// A separate process that saves the daily-task, inventory and month files
// with the program's own savers, for the test that kills it at random
// moments. It runs without the window backend, so it starts fast and has
// no threads of its own.
//
//   klemmora_save_child write <old|new> <workDir> <configDir> <year> <month> <day>
//       saves that content once and exits (the test's reference files)
//   klemmora_save_child loop <workDir> <configDir> <year> <month> <day>
//       saves "old" once, writes "ready" to its standard output, then saves
//       "new" and "old" in turn until it is killed
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/files/daily_task.h"
#include "app/files/inventory_file.h"
#include "app/files/month_stats.h"
#include "app/state/app.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/testing.h"

namespace {

void putText(char* row, const std::string& text) {
    std::memset(row, 0, LineBytes);
    std::memcpy(row, text.data(), std::min<std::size_t>(text.size(), LineBytes));
}

// Every row, every mark and every record differs between the two contents,
// so a file mixed from both, or cut short, can never pass for either.
void fillContent(App& a, bool fresh) {
    const char* tag = fresh ? "new" : "old";
    const unsigned char marks[2][4] = {{'x', '\'', '-', 'v'}, {'X', '-', '\'', 'V'}};
    for (int r = 0; r < LineCount; ++r) {
        putText(a.todo.lines.lineText[r], "task " + std::to_string(r) + " " + tag + std::string(fresh ? 30 : 12, '.'));
        putText(a.inv.lines.lineText[r], std::string("backlog ") + tag + " " + std::to_string(r * 7));
        std::memset(a.todo.scores.cell[r], 0, CellCount);
        int n = fresh ? 8 : 3;
        for (int k = 0; k < n; ++k) a.todo.scores.cell[r][k] = marks[fresh][(r + k) % 4];
        a.todo.scores.count[r] = n;
    }
    a.tally = DayTally{};
    a.tally.dayUsed = 1;
    a.tally.pomodoroCount = fresh ? 90 : 11;
    a.tally.abandonedCount = fresh ? 7 : 2;
    for (int d = 0; d < 31; ++d) {
        a.month.day[d] = a.tally;
        a.month.day[d].internalCount = static_cast<std::uint8_t>(d + (fresh ? 100 : 0));
    }
}

bool saveAll(App& a, bool fresh) {
    fillContent(a, fresh);
    a.sheetFileTitle.clear();  // saved under today's name, as a new day's sheet is
    bool ok = saveDailyTask(a);
    ok = saveInventory(a) && ok;
    return saveMonthStats(a) && ok;
}

int usage() {
    std::fprintf(stderr, "usage: klemmora_save_child write <old|new>|loop <workDir> <configDir> <y> <m> <d>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool loop = argc == 7 && std::strcmp(argv[1], "loop") == 0;
    bool write = argc == 8 && std::strcmp(argv[1], "write") == 0;
    if (!loop && !write) return usage();
    char** rest = argv + (write ? 3 : 2);
    plat::ScriptedUser user;
    user.messageBox = [](const plat::MessageBoxSpec& s) {
        std::fprintf(stderr, "save child: %s\n", s.text.c_str());
        return int(plat::IdOk);
    };
    plat::setScriptedUser(&user);
    plat::storeUseFolder(rest[1]);
    int year = std::atoi(rest[2]), month = std::atoi(rest[3]), day = std::atoi(rest[4]);
    plat::setClockOverride(plat::LocalTime{year, month, day, 10, 0, 0});

    App a;
    a.workDir = rest[0];
    plat::setCurrentDir(a.workDir);
    a.todayYear = year;
    a.todayMonth = month;
    a.todayIndex = day - 1;
    a.monthStatsPath = monthStatsFileName(a.workDir, year, month);
    a.monthRead.complete = true;  // this process writes the month; it never reads it
    // Whatever an earlier, killed child left is what this run starts from,
    // as a real start reads it: the saves then replace files this run knows.
    loadStartSheet(a);
    loadInventory(a);

    if (write) return saveAll(a, std::strcmp(argv[2], "new") == 0) ? 0 : 1;
    if (!saveAll(a, false)) return 1;
    if (::write(1, "ready\n", 6) != 6) return 1;
    for (bool fresh = true;; fresh = !fresh) {
        a.log.lines.clear();  // the log would otherwise grow without end
        if (!saveAll(a, fresh)) return 1;
    }
}
