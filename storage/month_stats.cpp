// The month file is MonthStats scrambled as one 496-byte block.
#include "storage/month_stats.h"

#include <vector>

#include "app/app.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "storage/scramble.h"

namespace {

std::string folderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Nothing at all at the path: the first run of a month.
bool nothingThere(const std::string& path) { return !plat::fileExists(path) && !plat::isDirectory(path); }

// Reads the file's records; false when a file is there but could not be read.
bool readRecords(const std::string& path, MonthStats& out, bool& found) {
    std::vector<unsigned char> bytes;
    found = plat::readFile(path, sizeof(MonthStats), bytes);
    if (!found) return nothingThere(path);
    out = MonthStats{};
    unscrambleBlock(bytes.data(), reinterpret_cast<std::uint8_t*>(&out), static_cast<std::uint32_t>(bytes.size()));
    return true;
}

// A read that did not complete at start-up gets one more try; the other days
// come from the file and only today's record (the one a run changes) from
// memory.
bool completeReadBeforeSave(App& a) {
    if (a.monthRead.complete) return true;
    MonthStats fromFile;
    bool found = false;
    if (!readRecords(a.monthStatsPath, fromFile, found)) return false;
    if (found && a.todayIndex >= 0 && a.todayIndex < 31) {
        fromFile.day[a.todayIndex] = a.month.day[a.todayIndex];
        a.month = fromFile;
    }
    a.monthRead.complete = true;
    return true;
}

void openError() { plat::messageBox({"Error Opening Month Stats File!", "Error", plat::MbIconWarning}); }

}  // namespace

std::string monthStatsFileName(const std::string& workDir, int year, int month) {
    return workDir + "/stats/" + std::to_string(year) + "-" + std::to_string(month) + ".ats";
}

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
    if (!readRecords(a.monthStatsPath, fromFile, found)) return;
    // The file's records replace everything, today's record included; the
    // scoring rules copy the day's counters in again at the next change.
    if (found) a.month = fromFile;
    a.monthRead.fileFound = found;
    a.monthRead.complete = true;
}

bool saveMonthStats(App& a) {
    if (a.monthStatsPath.empty()) return false;
    if (!completeReadBeforeSave(a) || !plat::isDirectory(folderOf(a.monthStatsPath)) ||
        plat::isDirectory(a.monthStatsPath)) {
        openError();
        return false;
    }
    std::uint8_t block[sizeof(MonthStats)];
    scrambleBlock(reinterpret_cast<const std::uint8_t*>(&a.month), block, sizeof block);
    bool created = false;
    if (!plat::writeFileAtomic(a.monthStatsPath, block, sizeof block, &created)) {
        if (!created) openError();
        else plat::messageBox({"Error Saving Month Stats data!", "Error", plat::MbIconWarning});
        return false;
    }
    return true;
}
