// SPDX-License-Identifier: GPL-3.0-or-later
#include "cycle/month_record.h"

#include <cstddef>

namespace {
// Sixteen bytes, so the loops below treat the reserved ones like counters too.
constexpr std::size_t CounterBytes = sizeof(DayTally);
}  // namespace

// Byte 0 is the day-used flag; the other bytes are counters.
DayTally sumOf(const DayTally& base, const DayTally& own) {
    DayTally out;
    auto* o = reinterpret_cast<std::uint8_t*>(&out);
    auto* b = reinterpret_cast<const std::uint8_t*>(&base);
    auto* t = reinterpret_cast<const std::uint8_t*>(&own);
    o[0] = static_cast<std::uint8_t>(b[0] | t[0]);
    for (std::size_t i = 1; i < CounterBytes; ++i) o[i] = countSum(b[i], t[i]);
    return out;
}

DayTally beyondSheet(const DayTally& record, const DayTally& own) {
    DayTally out;
    auto* o = reinterpret_cast<std::uint8_t*>(&out);
    auto* r = reinterpret_cast<const std::uint8_t*>(&record);
    auto* t = reinterpret_cast<const std::uint8_t*>(&own);
    // The flag is copied, not subtracted: a used day stays used even when every difference is 0.
    o[0] = r[0];
    // A record of 5 and own 3 leave 2, which sumOf adds back to 5; own 7 leaves 0.
    for (std::size_t i = 1; i < CounterBytes; ++i) o[i] = static_cast<std::uint8_t>(r[i] > t[i] ? r[i] - t[i] : 0);
    return out;
}
