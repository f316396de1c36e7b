// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the fuzz targets' seed inputs into fuzz/corpus/<target>/: a handful
// of small, well-formed examples per target, made with the program's own
// encoders so the fuzzers start from files the program writes itself.
// Usage: build-fuzz/fuzz_make_seeds fuzz/corpus
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/dialogs/version_check.h"
#include "app/state/app.h"
#include "storage/scramble.h"
#include "storage/task_file_format.h"
#include "tests/storage_fixtures.h"

namespace fs = std::filesystem;

namespace {

// The folder has to exist first, as opening a file stream does not create it. Binary mode and the
// string's own length keep zero bytes and line ends exactly as given, and truncating lets a later
// run replace a seed of the same name.
void put(const fs::path& dir, const std::string& name, const std::string& bytes) {
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << bytes;
}

// A daily-task file of `rows` rows: scrambled text, marks, then the tally.
std::string taskFile(int rows, const std::vector<std::string>& text, const std::vector<std::string>& marks,
                     const std::string& tally) {
    TaskFixture file{.rows = rows, .text = text, .marks = marks, .tally = tally};
    // Callers give just the leading tally bytes; the rest of the record is filled with zeros.
    file.tally.resize(sizeof(DayTally), '\0');
    return file.bytes();
}

void dailyTaskSeeds(const fs::path& dir) {
    // Header byte: layout in bits 0-1, yesterday's name in bit 2, answers from bit 3.
    std::vector<std::string> text = {"Write the report", "Call Anna about the offer", "Tidy the desk"};
    std::vector<std::string> marks = {"xx'v", "X-x", "x"};
    std::string full25 = taskFile(25, text, marks, std::string("\1\4\1\1\1\1", 6));
    // 0x02 is layout 2 with nothing else set; 0x06 adds bit 2, yesterday's name.
    put(dir, "pm2-today", std::string(1, '\x02') + full25);
    put(dir, "pm2-yesterday", std::string(1, '\x06') + full25);
    put(dir, "pm2-short", std::string(1, '\x02') + full25.substr(0, 700));
    std::vector<std::string> text25 = text;
    text25.resize(14);
    // Index 13 matches the fourteenth entry of the marks below. Header 0x0A is layout 2 plus bit
    // 3, so the first Yes/No box gets Yes. The tally needs its explicit length, since its zero
    // byte would otherwise end the literal.
    text25[13] = "Unplanned: fix the printer";
    put(dir, "pm2-done-question-yes",
        std::string(1, '\x0A') + taskFile(25, text25, {"vx", "xxxxxxxxxx", "", "", "", "", "", "", "", "", "", "", "", "'-v"},
                                          std::string("\1\0\3", 3)));
    // Text and marks pair up by index: the unplanned row is 5 here and 7 in the fifteen-row sheet
    // below.
    put(dir, "pom", std::string(1, '\x00') + taskFile(10, {"Old ten-row sheet", "", "", "", "", "Unplanned row"},
                                                      {"x", "", "", "", "", "xv"}, std::string("\1\2", 2)));
    put(dir, "pm1", std::string(1, '\x01') + taskFile(15, {"Fifteen rows", "", "", "", "", "", "", "Unplanned row"},
                                                      {"xx", "", "", "", "", "", "", "-'"}, std::string("\1\3", 2)));
}

void inventorySeeds(const fs::path& dir) {
    std::string plain(TextBlockBytes, '\0');
    const char* items[] = {"Read mail", "Plan the week", "Fix the bike chain",
                           "A line of exactly sixty characters, no zero byte at its end."};
    // Each item replaces as many zeros as it has characters, so the block keeps its size and later
    // rows keep their offsets.
    for (std::size_t r = 0; r < 4; ++r) plain.replace(r * LineBytes, std::strlen(items[r]), items[r]);
    std::string file = scrambledText(plain);
    put(dir, "full", file);
    put(dir, "short", file.substr(0, 100));
    put(dir, "long", file + "trailing bytes beyond the block");
    put(dir, "empty", "");
}

void monthSeeds(const fs::path& dir) {
    MonthStats m{};
    // Days 0, 2, up to 12 are filled, with pomodoroCount 1, 3, up to 13 and abandonedCount cycling
    // through 0, 2, 1; the days between stay zero.
    for (int d = 0; d < 13; d += 2) {
        m.day[d].dayUsed = 1;
        m.day[d].pomodoroCount = static_cast<std::uint8_t>(d + 1);
        m.day[d].abandonedCount = static_cast<std::uint8_t>(d % 3);
        m.day[d].internalCount = 2;
        m.day[d].externalCount = 1;
        m.day[d].doneCount = 3;
    }
    std::string plain(reinterpret_cast<const char*>(&m), sizeof m);
    put(dir, "month", scrambledText(plain));
    put(dir, "month-short", scrambledText(plain).substr(0, 40));
    MonthStats big{};
    // 255 is the largest value an unsigned byte holds, so the statistics page is drawn with its
    // highest counts on every day.
    for (auto& d : big.day) d = DayTally{1, 255, 255, 255, 255, 255, {}};
    put(dir, "month-full-counters", scrambledText(std::string(reinterpret_cast<const char*>(&big), sizeof big)));
}

void versionSeeds(const fs::path& dir, const fs::path& site) {
    std::ifstream in(site / "curver.php", std::ios::binary);
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    put(dir, "curver", page);
    // The version is the six bytes after the marker, so "v1.6.0" fits exactly and the closing tag
    // stays out. The next seed ends after two bytes and gives just "v1".
    put(dir, "newer", std::string("<p>") + VersionMarker + "v1.6.0</p>");
    put(dir, "older-short", std::string(VersionMarker) + "v1");
    // The search stops at the first zero byte, so this marker must not be found.
    put(dir, "after-zero", std::string("x\0y", 3) + VersionMarker + "v9.9.9");
    // The marker straddles the end of the 4096-byte reply buffer.
    put(dir, "at-buffer-end", std::string(ReplyBufferBytes - 10, ' ') + VersionMarker + "v2.0.0");
}

void pasteSeeds(const fs::path& dir) {
    // Header: page in bit 0, how in bits 1-2, clicked row from bit 3; then x.
    put(dir, "todo-command", std::string("\x08\x80", 2) + "Buy milk\r\nCall Bob\nPay rent");
    // 0x02 is the To-do Sheet, Ctrl+V and row 0; 0x20 puts the click at x = 60 + 32 * 365 / 255 =
    // 105.
    put(dir, "todo-ctrl-v-mid-line", std::string("\x02\x20", 2) + "inserted words in the middle");
    // 0x15 is binary 10101: the inventory, the Paste button (2) and row 2.
    put(dir, "inventory-button", std::string("\x15\xff", 2) + "Caf\xe9 \x80 \x93quoted\x94\tand a tab");
    put(dir, "inventory-menu-long", std::string("\x1f\x00", 2) +
                                        std::string(90, 'W') + "\r" + std::string(70, 'i') + "\rend");
    std::string many;
    for (int i = 0; i < 30; ++i) many += "line " + std::to_string(i) + "\n";
    // 0x50 starts at row 10, so thirty lines are more than the 15 rows left of 25.
    put(dir, "todo-many-lines", std::string("\x50\x10", 2) + many);
    // Length 12 counts the zero byte in the middle; without it the text would stop at "before".
    put(dir, "todo-zero-byte", std::string("\x00\x40", 2) + std::string("before\0after", 12));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    // The subfolders bear the targets' names, so each fuzzer can be given its own seeds.
    fs::path root = argv[1];
    dailyTaskSeeds(root / "fuzz_daily_task");
    inventorySeeds(root / "fuzz_inventory");
    monthSeeds(root / "fuzz_month_stats");
    versionSeeds(root / "fuzz_version_page", KLEMMORA_SITE_DIR);
    pasteSeeds(root / "fuzz_paste");
    return 0;
}
