// SPDX-License-Identifier: GPL-3.0-or-later
// The month statistics file: read as during window creation from the real
// file, then the statistics page is drawn from what was read.
#include <cstring>

#include "app/files/month_stats.h"
#include "app/view/pages.h"
#include "fuzz/fuzz_world.h"
#include "storage/scramble.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzWorld& w = fuzzWorld();
    App& a = *w.app;
    writeInputFile(a.monthStatsPath, data, size);
    beginMonthStatsRead(a);
    finishMonthStatsRead(a);
    FUZZ_CHECK(a.monthRead.complete && a.monthRead.fileFound, "a month file that is there was not read");

    // Every record of the file is taken; a short file leaves the rest zero.
    MonthStats expected{};
    std::size_t n = size < sizeof expected ? size : sizeof expected;
    unscrambleBlock(data, reinterpret_cast<std::uint8_t*>(&expected), static_cast<std::uint32_t>(n));
    FUZZ_CHECK(std::memcmp(&expected, &a.month, sizeof expected) == 0, "the month shows other records than its file");

    // Saving the month gives back the file's own bytes: nothing read is lost.
    std::uint8_t saved[sizeof(MonthStats)];
    scrambleBlock(reinterpret_cast<const std::uint8_t*>(&a.month), saved, sizeof saved);
    FUZZ_CHECK(std::memcmp(saved, data, n) == 0, "the month's records do not save back to the file's bytes");

    showPage(a, PageStats);
    return 0;
}
