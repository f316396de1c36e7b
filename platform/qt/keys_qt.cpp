// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/keys_qt.h"

#include <QKeyEvent>

#include <string>

#include "platform/events.h"
#include "platform/qt/qt_state.h"
#include "platform/services.h"

namespace {

bool isAltGr(int mods) { return (mods & plat::ModCtrl) && (mods & plat::ModAlt); }

// The Latin letters of the keys by their place on the keyboard, as X11 and
// Wayland number them (the Linux input codes plus 8): the letters a US
// keyboard has there, the ones Windows names its virtual keys after.
constexpr struct {
    quint32 first;
    const char* letters;
} LetterRows[] = {{24, "QWERTYUIOP"}, {38, "ASDFGHJKL"}, {52, "ZXCVBNM"}};

int letterAtPlace(quint32 scanCode) {
    for (const auto& row : LetterRows) {
        const quint32 count = static_cast<quint32>(std::char_traits<char>::length(row.letters));
        if (scanCode >= row.first && scanCode < row.first + count) return row.letters[scanCode - row.first];
    }
    return 0;
}

// The Latin letter a Ctrl shortcut takes from a key: the letter itself on a
// Latin layout; where the layout puts a letter of another script on the key
// (Russian, Greek), the Latin letter of the key's place.
int shortcutLetter(const QKeyEvent* e) {
    int key = e->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
    if (key > 0xFF && key <= 0x10FFFF && QChar::isLetter(char32_t(key))) return letterAtPlace(e->nativeScanCode());
    return 0;
}

}  // namespace

namespace plat::qt {

std::string windows1252Text(const QString& text) {
    // Only text is typed: the desktop also gives control characters as key
    // text (DEL for the Delete key), which would land in the line as boxes.
    std::string out = toCp1252Marked(text);
    std::erase_if(out, [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
    return out;
}

int virtualKey(int key) {
    switch (key) {
        case Qt::Key_Backspace: return plat::VkBack;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return plat::VkTab;
        case Qt::Key_Return:
        case Qt::Key_Enter: return plat::VkReturn;
        case Qt::Key_Control: return plat::VkControl;
        case Qt::Key_Escape: return plat::VkEscape;
        case Qt::Key_End: return plat::VkEnd;
        case Qt::Key_Home: return plat::VkHome;
        case Qt::Key_Left: return plat::VkLeft;
        case Qt::Key_Up: return plat::VkUp;
        case Qt::Key_Right: return plat::VkRight;
        case Qt::Key_Down: return plat::VkDown;
        case Qt::Key_Delete: return plat::VkDelete;
        case Qt::Key_Shift: return 16;
        case Qt::Key_Alt: return 18;
        case Qt::Key_Space: return 32;
        default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return plat::VkF1 + (key - Qt::Key_F1);
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
    return 0;
}

// The modifiers as the Windows keyboard reports them: AltGr, a group switch
// on X11 layouts, is Ctrl + Alt there.
int keyMods(const QKeyEvent* e) {
    Qt::KeyboardModifiers m = e->modifiers();
    int mods = plat::ModNone;
    if (m.testFlag(Qt::ShiftModifier)) mods |= plat::ModShift;
    if (m.testFlag(Qt::ControlModifier)) mods |= plat::ModCtrl;
    if (m.testFlag(Qt::AltModifier)) mods |= plat::ModAlt;
    if (m.testFlag(Qt::GroupSwitchModifier)) mods |= plat::ModCtrl | plat::ModAlt;
    return mods;
}

// Alt without Ctrl makes a system key: it belongs to the window manager and
// neither types nor reaches the program's keys.
bool isSystemKey(int mods) { return (mods & plat::ModAlt) && !(mods & plat::ModCtrl); }

// The character codes a key press types, as the keyboard of the Windows
// build would deliver them: control codes for Ctrl+letter, Enter, Tab,
// Backspace and Esc, Windows-1252 bytes for text.
std::string typedCodes(const QKeyEvent* e, int mods) {
    std::string text = windows1252Text(e->text());
    if (isAltGr(mods)) return text;
    int key = e->key();
    bool ctrl = mods & plat::ModCtrl;
    if (int letter = ctrl ? shortcutLetter(e) : 0) return std::string(1, char(letter - Qt::Key_A + 1));
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return std::string(1, ctrl ? '\n' : '\r');
        case Qt::Key_Backspace: return std::string(1, '\b');
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return std::string(1, '\t');
        case Qt::Key_Escape: return std::string(1, char(27));
        default: break;
    }
    return ctrl ? std::string() : text;
}

}  // namespace plat::qt
