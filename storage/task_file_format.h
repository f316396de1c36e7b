// SPDX-License-Identifier: GPL-3.0-or-later
// The byte layouts of the daily-task file (current and the two older ones)
// and the scrambled text block it shares with the inventory file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cycle/tally.h"
#include "sheet/sheet_model.h"

constexpr std::size_t TextBlockBytes = LineCount * LineBytes;  // 1500
constexpr std::size_t DailyTaskFileBytes = TextBlockBytes + LineCount * CellCount + sizeof(DayTally);  // 1766

// How many rows a daily-task file holds: 10 (".pom"), 15 (".pm1") or 25 (".pm2").
enum class TaskLayout { Rows10, Rows15, Rows25 };

int layoutRows(TaskLayout layout);
std::size_t layoutFileBytes(TaskLayout layout);
// Chosen by ".pom" or ".pm1" anywhere in the file's own name (a backup such
// as "x.pom.bak" included), so a folder name never decides it.
TaskLayout layoutOfFile(const std::string& path);
// The layout to read a file with, from its name and its size: a name that
// names no layout (a ".bak" copy, say) is read as the layout its size is
// exactly; a named file whose size is exactly another layout's disagrees.
struct LayoutChoice {
    TaskLayout layout = TaskLayout::Rows25;
    bool disagree = false;
    TaskLayout named = TaskLayout::Rows25;  // when disagree: what the name says
    TaskLayout bySize = TaskLayout::Rows25;  // and what the size says
};
LayoutChoice chooseLayout(const std::string& path, std::size_t size);
// The file name a sheet is saved under: an older layout's name is cut at
// ".pom" or ".pm1" and gets ".pm2".
std::string currentLayoutName(const std::string& fileTitle);
std::string fileNameOf(const std::string& path);

// A daily-task file's content, already moved into the 25-row arrangement.
struct TaskFileImage {
    char text[LineCount][LineBytes] = {};
    std::uint8_t cells[LineCount][CellCount] = {};
    std::uint8_t tally[sizeof(DayTally)] = {};
};

// Reads what the bytes hold; missing parts of a short file stay zero, bytes
// beyond the layout are ignored.
TaskFileImage decodeTaskFile(const std::vector<unsigned char>& bytes, TaskLayout layout);
std::vector<unsigned char> encodeTaskFile(const TodoSheet& todo, const DayTally& tally);

// The text rows of a sheet as one scrambled block (each row's characters,
// then zero bytes); decoding unscrambles only the bytes given.
void encodeTextBlock(const SheetLines& lines, std::uint8_t* out);
void decodeTextBlock(const unsigned char* bytes, std::size_t count, char (*rows)[LineBytes]);
