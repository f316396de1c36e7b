// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/files/month_stats.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/files/data_files.h"
#include "app/state/app.h"
#include "app/state/day_record.h"
#include "app/state/event_log.h"
#include "platform/files.h"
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

bool sameRecord(const DayTally& x, const DayTally& y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// The file as it is now, with the records this run changed (those that
// differ in memory from what the run last read or wrote) put in; every other
// record stays as the file has it, whoever wrote it meanwhile.
MonthStats mergedWithFile(App& a, const MonthStats& onFile) {
    MonthStats merged = onFile;
    for (int d = 0; d < 31; ++d) {
        if (sameRecord(a.month.day[d], a.sync.monthOnDisk.day[d])) continue;
        if (!sameRecord(onFile.day[d], a.sync.monthOnDisk.day[d]))
            logEvent(a, "Month record of day " + std::to_string(d + 1) + " changed elsewhere too; this run's is kept");
        merged.day[d] = a.month.day[d];
    }
    return merged;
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
        if (found) a.sync.monthOnDisk = fromFile;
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
    // A file that could not be read at start is refused by the writer
    // below, with its message. One that is there but cannot be read now is
    // not written over: it may hold what another machine wrote since, and
    // the records stay in memory for the next write. One that is gone gets back every
    // record this run knows, as a removed day file is saved again.
    const bool keptUnwritten = isKeptUnwritten(a, a.monthStatsPath);
    MonthStats onFile = a.sync.monthOnDisk;
    std::vector<unsigned char> bytes;
    // One byte more, so that a longer file is no exact match and is written again.
    switch (plat::readRegularFile(a.monthStatsPath, sizeof(MonthStats) + 1, bytes)) {
        case plat::ReadResult::Read:
            decodeMonthStats({bytes.begin(), bytes.begin() + std::min(bytes.size(), sizeof(MonthStats))}, onFile);
            break;
        case plat::ReadResult::Missing:
            if (a.monthRead.fileFound) logEvent(a, "Removed by another program, saved again: " + a.monthStatsPath);
            break;
        case plat::ReadResult::Unreadable: {
            if (keptUnwritten) break;
            int error = plat::lastError();
            std::uint64_t size = 0;
            std::int64_t mtimeNs = 0;
            // Where not even the entry can be seen (its folder shut), the
            // write fails too and says so; an entry that is there is kept.
            if (!plat::fileTimes(a.monthStatsPath, size, mtimeNs)) break;
            logEvent(a, "Cannot read " + a.monthStatsPath + " before writing it, not written now: " +
                            plat::errorText(error));
            return false;
        }
    }
    MonthStats merged = mergedWithFile(a, onFile);
    bool unchanged = bytes.size() == sizeof(MonthStats) && std::memcmp(&merged, &onFile, sizeof merged) == 0;
    if (unchanged && !keptUnwritten) {
        // The file already says all of it (written at the last save, say).
        a.month = merged;
        a.sync.monthOnDisk = merged;
        return true;
    }
    std::uint8_t block[sizeof(MonthStats)];
    encodeMonthStats(merged, block);
    if (!writeDataFile(a, a.monthStatsPath, block, sizeof block, "Error Saving Month Stats data!",
                       "Error Opening Month Stats File!"))
        return false;
    // The other days now read as the file has them, on the statistics page too.
    a.month = merged;
    a.sync.monthOnDisk = merged;
    a.monthRead.complete = true;
    a.monthRead.fileFound = true;
    return true;
}
