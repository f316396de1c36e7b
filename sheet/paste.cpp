// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheet/paste.h"

#include <algorithm>
#include <cstring>

#include "sheet/line_editor.h"

namespace {

constexpr int LastLine = LineCount - 1;

// One character message, as the editor takes it.
void typeInto(PasteState& s, LineEdit& e, unsigned char c) {
    switch (charAction(e, c, s.locked[s.line])) {
        case CharAction::LineBreak: lineBreak(e); return;
        case CharAction::Ignore: return;
        case CharAction::Edit: break;
    }
    s.modified = true;
    typeChar(e, c);
}

// Only a line break or a backspace can change anything now: the line takes
// no more characters, or it is a done line, and the sheet already counts as
// modified.
bool onlyBreaksOrBackspacesAct(PasteState& s, const LineEdit& e) {
    if (s.locked[s.line]) return true;
    return s.modified && takesNoMoreChars(e);
}

// Nothing at all can change any more: on the last line a break does nothing,
// and there a done line ignores every byte, as does a full line with the
// caret at its start (no room to type, nothing before the caret to delete).
bool settled(PasteState& s) {
    if (s.line != LastLine) return false;
    const SheetLines& l = s.lines;
    return s.locked[s.line] || (s.modified && l.lineLength[s.line] == LineBytes && l.caretColumn[s.line] == 0);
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
    LineEdit e{s.lines, s.line, s.caretX, s.caretY, &s.width, nullptr};
    const unsigned char *backspace = nullptr, *cr = nullptr, *lf = nullptr;
    while (p < end) {
        if (settled(s)) return false;
        if (onlyBreaksOrBackspacesAct(s, e)) {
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
        typeInto(s, e, c == '\n' ? '\r' : c);
    }
    return !s.ended && !settled(s);
}
