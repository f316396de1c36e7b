// SPDX-License-Identifier: GPL-3.0-or-later
// The keys and clicks of the line editor on the shown page: the rules of an
// edit are the model's (sheet/line_editor.h); every change is drawn at once,
// one character cell at a time, so an edit repaints only what it touches.
#include "app/editing/editor.h"

#include <cstring>
#include <string>

#include "app/state/app.h"
#include "app/state/ids.h"
#include "app/view/pages.h"
#include "app/view/render.h"
#include "app/view/sheet_page.h"
#include "platform/types.h"
#include "platform/window.h"
#include "sheet/line_editor.h"

namespace {

// The shown page as the line editor sees it: each change is drawn at once,
// one character cell at a time, and the caret follows each character.
class ShownPage final : public LineEditView {
public:
    explicit ShownPage(App& a) : a_(a) {}
    int width(unsigned char c) override { return widthOf(a_, c); }
    void placed(int x, int y, unsigned char c, int w) override {
        restoreRect(a_, x, y, w, RowHeight);
        drawCharOn(a_, a_.view.currentPage, x, y, c);
        plat::setCaretPos(x + w, y);
    }
    // Erases the 30 x 31 cell where the shifted line now ends, which removes
    // the last glyph the shift uncovered.
    void endMoved(int x, int y) override { restoreRect(a_, x, y, 30, RowHeight); }
    void selectRow(int row) override { selectLine(a_, row); }

private:
    App& a_;
};

// Runs an edit of the model on the shown page.
template <typename Edit>
void onShownPage(App& a, Edit edit) {
    ShownPage page(a);
    LineEdit e{*a.view.edited, a.view.currentLine, a.view.caretX, a.view.caretY, nullptr, &page};
    edit(e);
}

void deleteKey(App& a) {
    onShownPage(a, [&](LineEdit& e) {
        if (currentLineLocked(a) || caretAtLineEnd(e)) return;
        plat::hideCaret();
        // An edit made with Delete alone must be offered for saving too.
        a.sheetModified = true;
        deleteAtCaret(e);
        placeCaret(a);
        plat::showCaret();
    });
}

}  // namespace

void insertCharAtCaret(App& a, unsigned char c) {
    if (!a.view.editingEnabled) return;
    onShownPage(a, [c](LineEdit& e) { insertChar(e, c); });
}

void insertTabBlanks(App& a) {
    if (!a.view.editingEnabled) return;
    onShownPage(a, [](LineEdit& e) { insertTab(e); });
}

void deleteBeforeCaretQuiet(App& a) {
    if (!a.view.editingEnabled) return;
    onShownPage(a, [&](LineEdit& e) {
        if (e.lines.caretColumn[e.line] == 0) return;
        plat::hideCaret();
        backspace(e);
        placeCaret(a);
        plat::showCaret();
    });
}

bool onCharMessage(App& a, unsigned char c) {
    if (!a.view.editingEnabled) return false;
    bool shortcut = false;
    onShownPage(a, [&](LineEdit& e) {
        switch (charAction(e, c, currentLineLocked(a))) {
            case CharAction::LineBreak:
                if (lineBreak(e)) placeCaret(a);
                return;
            case CharAction::Ignore: return;
            case CharAction::Edit: break;
        }
        if (a.ctrlHeld) {
            shortcut = true;
            return;
        }
        plat::hideCaret();
        a.sheetModified = true;
        typeChar(e, c);
        placeCaret(a);
        plat::showCaret();
    });
    return shortcut;
}

bool onEditKey(App& a, int vk) {
    if (vk == plat::VkDelete) {
        if (a.view.editingEnabled) deleteKey(a);
        return true;
    }
    if (vk != plat::VkLeft && vk != plat::VkRight && vk != plat::VkHome && vk != plat::VkEnd &&
        vk != plat::VkUp && vk != plat::VkDown)
        return false;
    if (!a.view.editingEnabled) return true;
    plat::hideCaret();
    bool skipHeading = a.view.currentPage == PageTodo;
    onShownPage(a, [&](LineEdit& e) {
        switch (vk) {
            case plat::VkLeft: caretLeft(e); break;
            case plat::VkRight: caretRight(e); break;
            case plat::VkHome: caretHome(e); break;
            case plat::VkEnd: caretEnd(e); break;
            case plat::VkUp: caretUp(e, skipHeading); break;
            case plat::VkDown: caretDown(e, skipHeading); break;
        }
    });
    plat::showCaret();
    return true;
}

void placeCaretByLeftClick(App& a, int x, int y) {
    if (!a.view.editingEnabled || y <= RowTop) return;
    int r = rowAtY(y);
    if (r > LineCount - 1 || (a.view.currentPage == PageTodo && r == HeadingRow)) return;
    onShownPage(a, [&](LineEdit& e) { caretToClick(e, r, x, ClickSide::Left); });
    plat::hideCaret();
    plat::showCaret();
    placeCaret(a);
}

bool placeCaretByRightClick(App& a, int x, int y) {
    if (y <= RowTop) return false;
    int r = rowAtY(y);
    if (r > LineCount - 1) return false;
    if (!a.view.editingEnabled || r == HeadingRow) return true;
    onShownPage(a, [&](LineEdit& e) { caretToClick(e, r, x, ClickSide::Right); });
    plat::hideCaret();
    return true;
}

void clearTaskText(App& a) {
    // With the statistics page shown no text page is being edited.
    if (!a.view.editingEnabled || !a.view.edited) return;
    SheetLines& s = *a.view.edited;
    int line = a.view.currentLine;
    a.sheetModified = true;
    std::memset(s.lineText[line], 0, LineBytes);
    s.lineLength[line] = 0;
    s.caretColumn[line] = 0;
    a.view.caretX = TextLeft;
    restoreRect(a, TextLeft, rowY(line), TextAreaWidth, RowHeight);
    plat::setCaretPos(TextLeft, a.view.caretY);
}
