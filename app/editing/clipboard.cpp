// SPDX-License-Identifier: GPL-3.0-or-later
// The program has no selection: the clipboard works on whole lines. Pasted
// text is typed at the caret as if it came from the keyboard. The typing is
// played on a copy of the lines first (sheet/paste.h), because a clipboard
// may hold far more than a page takes; then the lines it changed are drawn
// as typing them would have drawn them.
#include "app/editing/clipboard.h"

#include <string>

#include "app/editing/editor.h"
#include "app/state/app.h"
#include "app/state/event_log.h"
#include "app/view/pages.h"
#include "app/view/render.h"
#include "app/view/sheet_page.h"
#include "platform/services.h"
#include "platform/window.h"
#include "sheet/paste.h"

namespace {

std::string currentLineText(App& a) {
    const char* t = a.view.edited->lineText[a.view.currentLine];
    return std::string(t, static_cast<std::size_t>(textLength(t)));
}

PasteState pasteStateOf(App& a) {
    PasteState s;
    s.lines = *a.view.edited;
    s.line = a.view.currentLine;
    s.caretX = a.view.caretX;
    s.caretY = a.view.caretY;
    for (int r = 0; r < LineCount; ++r) s.locked[r] = a.view.currentPage == PageTodo && isLineDone(a, r);
    for (int c = 0; c < 256; ++c) s.width[c] = widthOf(a, static_cast<unsigned char>(c));
    return s;
}

int widthOfText(const PasteState& s, const char* t, int from, int to) {
    int w = 0;
    for (int k = from; k < to; ++k) w += s.width[static_cast<unsigned char>(t[k])];
    return w;
}

// Draws a row whose text the paste changed, from its first changed
// character on, cell by cell as typing draws; where old text stood beyond
// that point, it is erased first and the 30-pixel cell after the new end
// too, as every shift of a line does.
void redrawRow(App& a, const PasteState& s, const SheetLines& before, int r) {
    const char* was = before.lineText[r];
    const char* now = s.lines.lineText[r];
    int oldLength = before.lineLength[r], newLength = s.lines.lineLength[r];
    int f = 0;
    while (f < oldLength && f < newLength && was[f] == now[f]) ++f;
    if (f == oldLength && f == newLength) return;
    int y = rowY(r);
    int x = TextLeft + widthOfText(s, now, 0, f);
    bool shifted = f < oldLength;
    if (shifted) restoreRect(a, x, y, widthOfText(s, was, f, oldLength), RowHeight);
    for (int k = f; k < newLength; ++k) {
        auto c = static_cast<unsigned char>(now[k]);
        int w = s.width[c];
        restoreRect(a, x, y, w, RowHeight);
        drawCharOn(a, a.view.currentPage, x, y, c);
        x += w;
    }
    if (shifted) restoreRect(a, x, y, 30, RowHeight);
}

void showPasted(App& a, const PasteState& s) {
    SheetLines before = *a.view.edited;
    *a.view.edited = s.lines;
    // Typing hides the caret while it draws; line breaks alone only move it.
    if (s.modified) plat::hideCaret();
    for (int r = 0; r < LineCount; ++r) redrawRow(a, s, before, r);
    if (s.line != a.view.currentLine) selectLine(a, s.line);
    a.view.caretX = s.caretX;
    a.view.caretY = s.caretY;
    if (s.modified) a.sheetModified = true;
    placeCaret(a);
    if (s.modified) plat::showCaret();
}

// A paste given up because the program holding the clipboard did not answer.

}  // namespace

void copyLine(App& a) {
    if (!a.view.editingEnabled || !a.view.edited) return;
    plat::clipboardSetText(currentLineText(a));
}

void cutLine(App& a) {
    if (!a.view.editingEnabled || !a.view.edited) return;
    copyLine(a);
    // The line is emptied even when the clipboard refused the text.
    clearTaskText(a);
}

void pasteText(App& a) {
    if (!a.view.editingEnabled || !a.view.edited) return;
    PasteState s = pasteStateOf(a);
    if (!plat::clipboardReadText([&s](std::string_view piece) { return playPasted(s, piece); })) {
        logSilentOwner(a);
        return;
    }
    showPasted(a, s);
}

void logSilentOwner(App& a) {
    if (plat::clipboardOwnerSilent()) logEvent(a, "Paste: no answer from the clipboard's owner");
}
