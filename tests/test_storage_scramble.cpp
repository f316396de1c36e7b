// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "storage/scramble.h"

namespace {

std::vector<std::uint8_t> randomBytes(std::size_t n, unsigned seed) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 gen(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(gen());
    return v;
}

std::vector<std::uint8_t> scrambled(const std::vector<std::uint8_t>& plain) {
    std::vector<std::uint8_t> out(plain.size());
    scrambleBlock(plain.data(), out.data(), static_cast<std::uint32_t>(plain.size()));
    return out;
}

}  // namespace

TEST(StorageScrambleTest, KeyIsEightLowerCaseLetters) {
    ASSERT_EQ(std::string(ScrambleKey).size(), 8u);
    for (char c : std::string(ScrambleKey)) EXPECT_TRUE(c >= 'a' && c <= 'z');
}

// Worked by hand from the rule, so a change of the rule or the key shows.
TEST(StorageScrambleTest, KnownBytesForZeros) {
    // ('k' ^ 0) + 1 = 0x6C, rotated left by 3 = 0x63, carry 3;
    // ('l' ^ 0) + 3 = 0x6F, rotated left by 3 = 0x7B.
    EXPECT_EQ(scrambled({0, 0}), (std::vector<std::uint8_t>{0x63, 0x7B}));
}

TEST(StorageScrambleTest, RoundTripsEveryLengthAndEveryPrefix) {
    // Covers lengths just below, at and above multiples of the 8-letter key, and record sizes such
    // as 60 for a row, 496 for a month and 1766 for a sheet.
    for (std::size_t n : {0u, 1u, 2u, 7u, 8u, 9u, 15u, 16u, 17u, 60u, 496u, 600u, 900u, 1500u, 1766u, 4099u}) {
        auto plain = randomBytes(n, static_cast<unsigned>(n) + 11);
        auto s = scrambled(plain);
        std::vector<std::uint8_t> back(n, 0xEE);
        unscrambleBlock(s.data(), back.data(), static_cast<std::uint32_t>(n));
        EXPECT_EQ(back, plain) << "length " << n;
        // Below 13 bytes the step is 1 and every prefix is tried. For 1500 it is 116, giving the
        // 13 prefixes from 0 to 1392.
        for (std::size_t k = 0; k <= n; k += (n / 13) + 1) {
            std::vector<std::uint8_t> prefix(k);
            unscrambleBlock(s.data(), prefix.data(), static_cast<std::uint32_t>(k));
            EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), plain.begin())) << n << " prefix " << k;
        }
    }
}

TEST(StorageScrambleTest, WorksInPlaceInBothDirections) {
    auto plain = randomBytes(1500, 3);
    auto block = plain;
    scrambleBlock(block.data(), block.data(), 1500);
    // The in-place result must equal the one made with separate buffers; a round trip alone would
    // not show a difference.
    EXPECT_EQ(block, scrambled(plain));
    unscrambleBlock(block.data(), block.data(), 1500);
    EXPECT_EQ(block, plain);
}

TEST(StorageScrambleTest, ZeroBytesDoNotStayZero) {
    std::vector<std::uint8_t> plain(1500, 0);
    std::string row0 = "Write the report";
    std::copy(row0.begin(), row0.end(), plain.begin());
    auto s = scrambled(plain);
    // Starts after the first 60-byte row, where the plain bytes are all zero.
    for (std::size_t i = 60; i < s.size(); ++i) ASSERT_NE(s[i], 0) << "byte " << i;
}

TEST(StorageScrambleTest, ZeroCountTouchesNothing) {
    std::uint8_t src[1] = {5}, dst[1] = {9};
    EXPECT_EQ(scrambleBlock(src, dst, 0), 0);
    EXPECT_EQ(unscrambleBlock(src, dst, 0), 0);
    EXPECT_EQ(dst[0], 9);
}
