// The program has no selection: the clipboard works on whole lines. Pasted
// text is typed at the caret, byte by byte, through the editor's own path.
#include "sheet/clipboard.h"

#include <string>

#include "app/app.h"
#include "app/dispatch.h"
#include "platform/services.h"

namespace {

std::string currentLineText(App& a) {
    const char* t = a.view.edited->lineText[a.view.currentLine];
    return std::string(t, static_cast<std::size_t>(textLength(t)));
}

}  // namespace

void copyLine(App& a) {
    if (!a.view.editingEnabled || !a.view.edited) return;
    plat::clipboardSetText(currentLineText(a));
}

void cutLine(App& a) {
    if (!a.view.editingEnabled || !a.view.edited) return;
    copyLine(a);
    // The line is emptied even when the clipboard refused the text.
    sendCommand(a, CmdClearText);
}

void pasteText(App& a) {
    if (!a.view.editingEnabled) return;
    std::string text;
    if (!plat::clipboardGetText(text)) return;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == 0) break;  // plain clipboard text ends at its first zero byte
        // CR LF, CR alone and LF alone are all one line break: one Enter.
        if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            c = '\r';
        }
        sendChar(a, c);
    }
}
