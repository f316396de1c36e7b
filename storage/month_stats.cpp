// SPDX-License-Identifier: GPL-3.0-or-later
// The month file is MonthStats scrambled as one 496-byte block.
#include "storage/month_stats.h"

#include <vector>

#include "platform/files.h"
#include "storage/scramble.h"

// A short file leaves the missing days empty.
void decodeMonthStats(const std::vector<unsigned char>& bytes, MonthStats& out) {
    // Unscrambling writes only as many bytes as the file gave, so the records are zeroed first.
    out = MonthStats{};
    // The size of bytes alone sets how much is written, so it must not exceed sizeof(MonthStats).
    unscrambleBlock(bytes.data(), reinterpret_cast<std::uint8_t*>(&out), static_cast<std::uint32_t>(bytes.size()));
}

void encodeMonthStats(const MonthStats& m, std::uint8_t (&block)[sizeof(MonthStats)]) {
    scrambleBlock(reinterpret_cast<const std::uint8_t*>(&m), block, sizeof block);
}

bool readMonthStatsFile(const std::string& path, MonthStats& out, bool& found) {
    std::vector<unsigned char> bytes;
    plat::ReadResult r = plat::readRegularFile(path, sizeof(MonthStats), bytes);
    found = r == plat::ReadResult::Read;
    // A missing file counts as success with found false and leaves out untouched; any other failed
    // read returns false.
    if (!found) return r == plat::ReadResult::Missing;
    decodeMonthStats(bytes, out);
    return true;
}

std::string monthStatsFileName(const std::string& workDir, int year, int month) {
    // Year 2026 and month 3 give "2026-3.ats" in the stats folder, without a leading zero.
    const char sep = plat::pathSeparator();
    return workDir + sep + "stats" + sep + std::to_string(year) + "-" + std::to_string(month) + ".ats";
}

