// SPDX-License-Identifier: GPL-3.0-or-later
// The two text pages in memory (the day's To-do Sheet and the Activity
// Inventory) and the view onto the shown page.
#pragma once
#include <cstdint>

constexpr int LineCount = 25;
constexpr int LineBytes = 60;
constexpr int CellCount = 10;
constexpr int MaxMarks = 8;
constexpr int HeadingRow = 12;  // the "Unplanned & Urgent" row of the To-do Sheet

constexpr int PageTodo = 0;
constexpr int PageInventory = 1;
constexpr int PageStats = 2;

constexpr int TextLeft = 60;
constexpr int TextLimitX = 425;
constexpr int RowTop = 60;
constexpr int RowHeight = 31;

constexpr const char* UnplannedHeading = "   --- Unplanned & Urgent ---";

inline int rowY(int row) { return RowTop + RowHeight * row; }

// Where a text page's caret stood when the page was last left.
struct PageCaret {
    int x = TextLeft;
    int y = RowTop;
    int line = 0;
};

// 25 lines of up to 60 bytes; a shorter line ends with a zero byte inside its
// slot, a full line has none, so readers take at most 60 bytes.
struct SheetLines {
    char lineText[LineCount][LineBytes] = {};
    std::int32_t lineLength[LineCount] = {};
    std::int32_t caretColumn[LineCount] = {};
};

struct ScoreCells {
    std::uint8_t cell[LineCount][CellCount] = {};
    std::int32_t count[LineCount] = {};
};

struct TodoSheet {
    SheetLines lines;
    ScoreCells scores;
    std::uint8_t storedScoreCells[LineCount][CellCount] = {};
    PageCaret caret;
};

struct InventorySheet {
    SheetLines lines;
    PageCaret caret;
};

struct View {
    int currentPage = PageTodo;
    bool editingEnabled = true;
    SheetLines* edited = nullptr;  // the sheet of the text page shown last
    int currentLine = 0;
    int caretX = TextLeft;
    int caretY = RowTop;
};

// Characters before the first zero byte, at most 60.
int textLength(const char* line);
// Clears texts, lengths and caret columns of a sheet.
void clearLines(SheetLines& s);
