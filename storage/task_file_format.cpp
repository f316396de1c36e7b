// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/task_file_format.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"
#include "storage/scramble.h"

namespace {

// The older layouts put their unplanned rows right after their own heading
// row; moving them up lands that heading on row 12, the current one.
void moveRowsToHeading(TaskFileImage& img, int oldHeading, int oldRows) {
    // For ten rows the shift is 12 - 5 = 7, so rows 5 to 9 land on 12 to 16; for fifteen it is 5,
    // and rows 7 to 14 land on 12 to 19.
    int shift = HeadingRow - oldHeading;
    // Runs from the last row down because source and target can overlap: with fifteen rows, row 7
    // lands on row 12, which must have moved to 17 by then.
    for (int r = oldRows - 1; r >= oldHeading; --r) {
        std::memcpy(img.text[r + shift], img.text[r], LineBytes);
        std::memcpy(img.cells[r + shift], img.cells[r], CellCount);
    }
    // The moved rows were copied, so their old places up to the heading are emptied or they would
    // show twice.
    for (int r = oldHeading; r < HeadingRow; ++r) {
        std::memset(img.text[r], 0, LineBytes);
        std::memset(img.cells[r], 0, CellCount);
    }
}

// Copies up to `count` bytes from offset `from`, as far as the bytes reach.
void copyPart(const std::vector<unsigned char>& bytes, std::size_t from, std::size_t count, void* out) {
    // Also keeps the subtraction below from wrapping around; out then stays as it was.
    if (bytes.size() <= from) return;
    std::memcpy(out, bytes.data() + from, std::min(count, bytes.size() - from));
}

}  // namespace

int layoutRows(TaskLayout layout) {
    switch (layout) {
        case TaskLayout::Rows10: return 10;
        case TaskLayout::Rows15: return 15;
        case TaskLayout::Rows25: break;
    }
    return LineCount;
}

// Each row takes 60 text bytes and 10 cells, so ten rows make 700 bytes and 25 rows 1,750, plus
// the tally.
std::size_t layoutFileBytes(TaskLayout layout) {
    return static_cast<std::size_t>(layoutRows(layout)) * (LineBytes + CellCount) + sizeof(DayTally);
}

std::string fileNameOf(const std::string& path) {
    auto slash = path.find_last_of(plat::pathSeparators());
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {
// Matches anywhere in the name and minds case, so "a.pom.bak" counts as a .pom file.
bool nameHas(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

// The layout whose file has exactly this many bytes, if any.
bool layoutOfSize(std::size_t size, TaskLayout& out) {
    // Sizes differ by 70 bytes per row, so at most one layout can match.
    for (TaskLayout l : {TaskLayout::Rows10, TaskLayout::Rows15, TaskLayout::Rows25}) {
        if (layoutFileBytes(l) == size) {
            out = l;
            return true;
        }
    }
    return false;
}
}  // namespace

TaskLayout layoutOfFile(const std::string& path) {
    std::string name = fileNameOf(path);
    if (nameHas(name, ".pom")) return TaskLayout::Rows10;
    if (nameHas(name, ".pm1")) return TaskLayout::Rows15;
    return TaskLayout::Rows25;
}

LayoutChoice chooseLayout(const std::string& path, std::size_t size) {
    LayoutChoice c;
    std::string name = fileNameOf(path);
    bool named = nameHas(name, ".pom") || nameHas(name, ".pm1") || nameHas(name, ".pm2");
    TaskLayout bySize = TaskLayout::Rows25;
    bool sized = layoutOfSize(size, bySize);
    if (!named) {
        c.layout = sized ? bySize : TaskLayout::Rows25;
        return c;
    }
    c.layout = layoutOfFile(path);
    c.named = c.layout;
    // Stays Rows25 when the size fits no layout, so it tells something only when disagree is set.
    c.bySize = bySize;
    // A short or damaged file goes by its name; only a size that is exactly
    // another layout's contradicts it.
    c.disagree = sized && bySize != c.layout;
    return c;
}

std::string currentLayoutName(const std::string& fileTitle) {
    for (const char* old : {".pom", ".pm1"}) {
        std::size_t at = fileTitle.find(old);
        // Whatever follows the old extension is dropped too: "a.pom.bak" becomes "a.pm2".
        if (at != std::string::npos) return fileTitle.substr(0, at) + ".pm2";
    }
    return fileTitle;
}

TaskFileImage decodeTaskFile(const std::vector<unsigned char>& bytes, TaskLayout layout) {
    TaskFileImage img;
    std::size_t rows = static_cast<std::size_t>(layoutRows(layout));
    std::size_t textBytes = rows * LineBytes;
    std::size_t cellBytes = rows * CellCount;
    // Only the text is scrambled; the limit keeps the plain cells and tally behind it out of the
    // unscrambling.
    decodeTextBlock(bytes.data(), std::min(bytes.size(), textBytes), img.text);
    copyPart(bytes, textBytes, cellBytes, img.cells);
    copyPart(bytes, textBytes + cellBytes, sizeof img.tally, img.tally);
    // Rows move only after text and cells are both in place, since each row's cells must travel
    // with its text.
    if (layout == TaskLayout::Rows10) moveRowsToHeading(img, 5, 10);
    if (layout == TaskLayout::Rows15) moveRowsToHeading(img, 7, 15);
    return img;
}

std::vector<unsigned char> encodeTaskFile(const TodoSheet& todo, const DayTally& tally) {
    std::vector<unsigned char> out(DailyTaskFileBytes, 0);
    encodeTextBlock(todo.lines, out.data());
    // Cells and tally follow the text unscrambled, in the order decodeTaskFile reads them.
    std::memcpy(out.data() + TextBlockBytes, todo.scores.cell, sizeof todo.scores.cell);
    std::memcpy(out.data() + TextBlockBytes + sizeof todo.scores.cell, &tally, sizeof tally);
    return out;
}

void encodeTextBlock(const SheetLines& lines, std::uint8_t* out) {
    std::uint8_t plain[TextBlockBytes] = {};
    // Copies each line only up to its zero byte, so leftovers of longer text behind it never reach
    // the file.
    for (int r = 0; r < LineCount; ++r)
        std::memcpy(plain + r * LineBytes, lines.lineText[r], static_cast<std::size_t>(textLength(lines.lineText[r])));
    // One call for the whole block, because the carry runs on from row to row.
    scrambleBlock(plain, out, TextBlockBytes);
}

void decodeTextBlock(const unsigned char* bytes, std::size_t count, char (*rows)[LineBytes]) {
    // Never writes past 25 rows; with fewer bytes, the rest of rows keeps its contents.
    count = std::min(count, TextBlockBytes);
    unscrambleBlock(bytes, reinterpret_cast<std::uint8_t*>(&rows[0][0]), static_cast<std::uint32_t>(count));
}
