// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheet/paste.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int LastLine = LineCount - 1;

int& column(PasteState& s) { return s.lines.caretColumn[s.line]; }
int& length(PasteState& s) { return s.lines.lineLength[s.line]; }
char* text(PasteState& s) { return s.lines.lineText[s.line]; }
int widthAt(PasteState& s, int col) { return s.width[static_cast<unsigned char>(text(s)[col])]; }

void placeChar(PasteState& s, unsigned char c, bool widthLimited) {
    if (length(s) == LineBytes) return;
    if (widthLimited && s.caretX >= TextLimitX) {
        text(s)[column(s)] = 0;
        length(s) = column(s);
        return;
    }
    text(s)[column(s)] = static_cast<char>(c);
    ++column(s);
    s.caretX += s.width[c];
    if (column(s) > length(s)) {
        length(s) = column(s);
        if (length(s) < LineBytes) text(s)[length(s)] = 0;
    }
}

void insertCharAtCaret(PasteState& s, unsigned char c) {
    if (c == '\t') {
        for (int i = 0; i < 4; ++i) placeChar(s, ' ', true);
        return;
    }
    if (c < 32) return;
    placeChar(s, c, true);
}

void reinsert(PasteState& s, const char* tail, int n, bool widthLimited) {
    for (int i = 0; i < n; ++i) placeChar(s, static_cast<unsigned char>(tail[i]), widthLimited);
}

void backspace(PasteState& s) {
    int oldLength = length(s);
    char tail[LineBytes];
    int n = oldLength - column(s);
    std::memcpy(tail, text(s) + column(s), static_cast<std::size_t>(n > 0 ? n : 0));
    int k = column(s) - 1;
    int x0 = s.caretX - widthAt(s, k);
    column(s) = k;
    s.caretX = x0;
    length(s) = k;
    reinsert(s, tail, n, false);
    if (k + n < LineBytes) text(s)[k + n] = 0;
    column(s) = k;
    length(s) = oldLength - 1;
    s.caretX = x0;
}

void insertTyped(PasteState& s, unsigned char c) {
    if (column(s) >= length(s)) {
        insertCharAtCaret(s, c);
        return;
    }
    if (length(s) == LineBytes || (c < 32 && c != '\t')) return;
    char tail[LineBytes];
    int n = length(s) - column(s);
    std::memcpy(tail, text(s) + column(s), static_cast<std::size_t>(n));
    insertCharAtCaret(s, c);
    int col = column(s), x = s.caretX;
    reinsert(s, tail, n, true);
    column(s) = col;
    s.caretX = x;
}

void enter(PasteState& s) {
    if (s.line == LastLine) return;
    s.caretX = TextLeft;
    int next = s.line == HeadingRow - 1 ? HeadingRow + 1 : s.line + 1;
    s.caretY += RowHeight * (next - s.line);
    s.lines.caretColumn[next] = 0;
    s.line = next;
}

// One character message, as the editor takes it.
void typeChar(PasteState& s, unsigned char c) {
    if (c == '\r') {
        enter(s);
        return;
    }
    if (s.locked[s.line]) return;
    if ((c == '\b' && column(s) == 0) || c == 27) return;
    s.modified = true;
    if (c == '\b') backspace(s);
    else insertTyped(s, c);
}

// Only a line break or a backspace can change anything now: the line takes
// no more characters, or it is a done line, and the sheet already counts as
// modified.
bool onlyBreaksOrBackspacesAct(PasteState& s) {
    if (s.locked[s.line]) return true;
    if (!s.modified) return false;
    return length(s) == LineBytes || (column(s) >= length(s) && s.caretX >= TextLimitX);
}

// Nothing at all can change any more: on the last line a break does nothing,
// and there a done line ignores every byte, as does a full line with the
// caret at its start (no room to type, nothing before the caret to delete).
bool settled(PasteState& s) {
    if (s.line != LastLine) return false;
    return s.locked[s.line] || (s.modified && length(s) == LineBytes && column(s) == 0);
}

// Where the next byte c stands, from p on: found once and kept until p
// passes it, so that every byte of a piece is searched at most once per kind.
const unsigned char* nextOf(unsigned char c, const unsigned char*& kept, const unsigned char* p,
                            const unsigned char* end) {
    if (kept < p) {
        const void* at = std::memchr(p, c, static_cast<std::size_t>(end - p));
        kept = at ? static_cast<const unsigned char*>(at) : end;
    }
    return kept;
}

}  // namespace

bool playPasted(PasteState& s, std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    if (const void* zero = std::memchr(p, 0, bytes.size())) {
        end = static_cast<const unsigned char*>(zero);
        s.ended = true;  // plain text ends at its first zero byte
    }
    const unsigned char *backspace = nullptr, *cr = nullptr, *lf = nullptr;
    while (p < end) {
        if (settled(s)) return false;
        if (onlyBreaksOrBackspacesAct(s)) {
            // On the last line a break does nothing either.
            const unsigned char* next = nextOf('\b', backspace, p, end);
            if (s.line != LastLine) next = std::min({next, nextOf('\r', cr, p, end), nextOf('\n', lf, p, end)});
            if (next > p) {
                p = next;
                s.afterCr = false;
                continue;
            }
        }
        unsigned char c = *p++;
        bool lfOfCrLf = c == '\n' && s.afterCr;
        s.afterCr = c == '\r';
        if (lfOfCrLf) continue;
        typeChar(s, c == '\n' ? '\r' : c);
    }
    return !s.ended && !settled(s);
}
