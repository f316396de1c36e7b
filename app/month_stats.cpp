#include "app/month_stats.h"

#include <vector>

#include "app/app.h"
#include "app/data_files.h"
#include "app/scores.h"
#include "platform/modal.h"

namespace {

constexpr const char* UnreadableHeadline = "This file could not be read:";

// Reads the file's records; false when a file is there but could not be read.
bool readRecords(App& a, const std::string& path, MonthStats& out, bool& found) {
    std::vector<unsigned char> bytes;
    plat::ReadResult r = readDataFile(a, path, sizeof(MonthStats), bytes, UnreadableHeadline, plat::MbIconWarning);
    found = r == plat::ReadResult::Read;
    if (!found) return r == plat::ReadResult::Missing;
    decodeMonthStats(bytes, out);
    return true;
}

// A read that did not complete at start-up gets one more try; the other days
// come from the file and only today's record (the one a run changes) from
// memory.
bool completeReadBeforeSave(App& a) {
    if (a.monthRead.complete) return true;
    MonthStats fromFile;
    bool found = false;
    if (!readRecords(a, a.monthStatsPath, fromFile, found)) return false;
    if (found && a.todayIndex >= 0 && a.todayIndex < 31) {
        fromFile.day[a.todayIndex] = a.month.day[a.todayIndex];
        a.month = fromFile;
    }
    a.monthRead.complete = true;
    return true;
}

}  // namespace

void beginMonthStatsRead(App& a) {
    a.monthRead = MonthStatsRead{};
    a.monthRead.pending = true;
}

void finishMonthStatsRead(App& a) {
    if (!a.monthRead.pending) return;
    a.monthRead.pending = false;
    a.monthRead.polls += 1;
    MonthStats fromFile;
    bool found = false;
    if (readRecords(a, a.monthStatsPath, fromFile, found)) {
        if (found) a.month = fromFile;
        a.monthRead.fileFound = found;
        a.monthRead.complete = true;
    }
    // Today's sheet was counted just before: its marks are the truth for
    // today, and a larger stored count (from a sheet replaced earlier today,
    // or not saved) stays, so neither overwrites the other.
    settleTodaysRecord(a, todaysRecord(a));
}

bool saveMonthStats(App& a) {
    if (a.monthStatsPath.empty()) return false;
    // An unreadable file is refused by the writer below, with its message.
    if (!isKeptUnwritten(a, a.monthStatsPath) && !completeReadBeforeSave(a)) return false;
    std::uint8_t block[sizeof(MonthStats)];
    encodeMonthStats(a.month, block);
    return writeDataFile(a, a.monthStatsPath, block, sizeof block, "Error Saving Month Stats data!",
                         "Error Opening Month Stats File!");
}
