// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes, popup menus, the program's dialogs and the file chooser on
// Win32, each answerable by a scripted user instead of a person. The
// dialogs are real dialog templates, built in memory from the tables in
// platform/dialogs.h, so the window side and the logic share every id.
#include "platform/win32/gui_win32.h"
// after windows.h
#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/dialogs.h"
#include "platform/modal.h"
#include "platform/session.h"
#include "platform/testing.h"
#include "platform/win32/win32_state.h"
#include "platform/common/shared.h"

namespace plat::win32 {

namespace {

// Counts the boxes, menus and dialogs waiting for the user, so that the
// tray knows when to keep still.
struct Waiting {
    Waiting() { ++gui().modalDepth; }
    ~Waiting() { --gui().modalDepth; }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
};

// A box of Yes and No has no way out but its two buttons, as on Windows:
// Escape, Alt+F4 and a close box do nothing, also on a desktop whose boxes
// would take them as Cancel (Wine's do). The box is watched from its
// creation on this thread and its procedure told to let those go by.
constexpr const wchar_t* OldProcProp = L"KlemmoraBoxProc";

LRESULT CALLBACK yesNoBoxProc(HWND box, UINT msg, WPARAM wp, LPARAM lp) {
    auto old = reinterpret_cast<WNDPROC>(GetPropW(box, OldProcProp));
    if ((msg == WM_COMMAND && LOWORD(wp) == IDCANCEL) || msg == WM_CLOSE ||
        (msg == WM_SYSCOMMAND && (wp & 0xFFF0) == SC_CLOSE))
        return 0;
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        RemovePropW(box, OldProcProp);
    }
    return CallWindowProcW(old, box, msg, wp, lp);
}

LRESULT CALLBACK watchNewBox(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_CREATEWND) {
        HWND w = reinterpret_cast<HWND>(wp);
        wchar_t cls[16] = {};
        GetClassNameW(w, cls, 16);
        if (std::wstring(cls) == L"#32770" && !GetPropW(w, OldProcProp)) {
            LONG_PTR old = SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(yesNoBoxProc));
            SetPropW(w, OldProcProp, reinterpret_cast<HANDLE>(old));
            // Only the box itself; its buttons are made after it.
            UnhookWindowsHookEx(state().boxHook);
            state().boxHook = nullptr;
            return 0;
        }
    }
    return CallNextHookEx(state().boxHook, code, wp, lp);
}

}  // namespace

int showMessageBox(const MessageBoxSpec& spec, HWND owner) {
    Waiting w;
    const int buttons = spec.flags & MbButtonsMask;
    int answer = 0;
    do {
        if (buttons == MbYesNo && !state().boxHook)
            state().boxHook = SetWindowsHookExW(WH_CBT, watchNewBox, nullptr, GetCurrentThreadId());
        answer = MessageBoxW(owner, widen(spec.text).c_str(), widen(spec.caption).c_str(),
                             UINT(spec.flags) | (owner ? 0u : MB_TASKMODAL));
        if (state().boxHook) {
            UnhookWindowsHookEx(state().boxHook);
            state().boxHook = nullptr;
        }
        // Should a desktop still close the box another way, the question
        // comes again: it has no answer but Yes or No.
    } while (buttons == MbYesNo && answer != IDYES && answer != IDNO && answer != 0);
    if (buttons == MbOk) return IdOk;  // however an OK box was closed, OK is its answer
    switch (answer) {
        case IDYES: return IdYes;
        case IDNO: return IdNo;
        case IDCANCEL: return IdCancel;
        default: return IdOk;
    }
}

namespace {

// ---- dialog templates in memory ----------------------------------------

// A DLGTEMPLATE with its items: WORD-aligned strings, DWORD-aligned items.
class TemplateWriter {
public:
    void word(WORD w) { bytes.push_back(w); }
    void dword(DWORD d) {
        word(LOWORD(d));
        word(HIWORD(d));
    }
    void text(const std::string& cp1252) {
        for (wchar_t c : widen(cp1252)) word(WORD(c));
        word(0);
    }
    void alignDword() {
        if (bytes.size() % 2) word(0);
    }
    std::vector<WORD> bytes;
};

// Predefined window classes by their atoms, as templates name them.
constexpr WORD ButtonAtom = 0x0080, EditAtom = 0x0081, StaticAtom = 0x0082, ComboAtom = 0x0085;

DWORD controlStyle(const dlg::Control& c, WORD& atom) {
    DWORD s = WS_CHILD | WS_VISIBLE;
    switch (c.kind) {
        case dlg::Kind::Label:
            atom = StaticAtom;
            return s | SS_NOPREFIX |
                   (c.style & dlg::AlignCentre ? SS_CENTER : c.style & dlg::AlignRight ? SS_RIGHT : SS_LEFT);
        case dlg::Kind::CheckBox: atom = ButtonAtom; return s | WS_TABSTOP | BS_AUTOCHECKBOX;
        case dlg::Kind::Edit:
            atom = EditAtom;
            s |= WS_TABSTOP | WS_BORDER;
            if (c.style & dlg::DigitsOnly) s |= ES_NUMBER;
            if (c.style & dlg::AlignCentre) s |= ES_CENTER;
            // A wrapping field still holds one line: Enter is the default
            // button, as the field does not want it.
            return s | (c.style & dlg::MultiLine ? ES_MULTILINE | ES_AUTOVSCROLL : ES_AUTOHSCROLL);
        case dlg::Kind::Combo: atom = ComboAtom; return s | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL;
        case dlg::Kind::Button: atom = ButtonAtom; return s | WS_TABSTOP | BS_PUSHBUTTON;
        case dlg::Kind::DefaultButton: atom = ButtonAtom; return s | WS_TABSTOP | BS_DEFPUSHBUTTON;
        case dlg::Kind::GroupBox: atom = ButtonAtom; return s | BS_GROUPBOX;
        case dlg::Kind::Picture: atom = StaticAtom; return s | SS_BITMAP | SS_CENTERIMAGE;
    }
    return s;
}

std::vector<WORD> buildTemplate(const dlg::Dialog& d) {
    TemplateWriter t;
    DWORD style = WS_POPUP | DS_SETFONT | DS_MODALFRAME;
    if (d.frame == dlg::Frame::Caption) style |= WS_CAPTION | WS_SYSMENU;
    else style |= WS_BORDER;
    t.dword(style);
    t.dword(0);  // extended style
    t.word(WORD(d.controls.size()));
    t.word(WORD(d.x));
    t.word(WORD(d.y));
    t.word(WORD(d.w));
    t.word(WORD(d.h));
    t.word(0);  // no menu
    t.word(0);  // the standard dialog class
    t.text(d.caption);
    t.word(WORD(d.points));
    t.text(d.font);
    for (const dlg::Control& c : d.controls) {
        t.alignDword();
        WORD atom = StaticAtom;
        t.dword(controlStyle(c, atom));
        t.dword(0);
        t.word(WORD(c.x));
        t.word(WORD(c.y));
        t.word(WORD(c.w));
        t.word(WORD(c.h));
        t.word(WORD(c.id == dlg::NoId ? 0xFFFF : c.id));
        t.word(0xFFFF);
        t.word(atom);
        t.text(c.kind == dlg::Kind::Picture ? "" : c.text);
        t.word(0);  // no creation data
    }
    t.alignDword();
    return t.bytes;
}

// ---- the running dialog --------------------------------------------------

struct Running {
    Dialog& model;
    const dlg::Dialog& table;
};

std::string controlText(HWND dlgWnd, int id) {
    HWND c = GetDlgItem(dlgWnd, id);
    int len = GetWindowTextLengthW(c);
    std::wstring text(std::size_t(len) + 1, L'\0');
    GetWindowTextW(c, text.data(), len + 1);
    text.resize(std::size_t(len));
    return narrow(text);
}

void toControls(HWND w, Running& r) {
    for (const dlg::Control& c : r.table.controls) {
        if (c.id == dlg::NoId) continue;
        switch (c.kind) {
            case dlg::Kind::CheckBox:
                CheckDlgButton(w, c.id, r.model.checks[c.id] ? BST_CHECKED : BST_UNCHECKED);
                break;
            case dlg::Kind::Edit: SetDlgItemTextW(w, c.id, widen(r.model.texts[c.id]).c_str()); break;
            case dlg::Kind::Combo: {
                HWND box = GetDlgItem(w, c.id);
                SendMessageW(box, CB_RESETCONTENT, 0, 0);
                for (const std::string& item : r.model.lists[c.id])
                    SendMessageW(box, CB_ADDSTRING, 0, LPARAM(widen(item).c_str()));
                SetWindowTextW(box, widen(r.model.texts[c.id]).c_str());
                break;
            }
            default: break;
        }
    }
}

void fromControls(HWND w, Running& r) {
    for (const dlg::Control& c : r.table.controls) {
        if (c.id == dlg::NoId) continue;
        if (c.kind == dlg::Kind::CheckBox) r.model.checks[c.id] = IsDlgButtonChecked(w, c.id) == BST_CHECKED;
        else if (c.kind == dlg::Kind::Edit || c.kind == dlg::Kind::Combo) r.model.texts[c.id] = controlText(w, c.id);
    }
}

void command(HWND w, Running& r, int id) {
    fromControls(w, r);
    if (r.model.press(id)) EndDialog(w, r.model.result);
    else toControls(w, r);
}

// The width a control's text needs in the dialog's own font: the font the
// desktop gives a dialog may run wider than the one its layout was made
// with, and a text cut short ("Alarm" for "Alarm sound") says nothing.
int textExtent(HDC dc, const std::string& text) {
    int widest = 0;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::wstring line = widen(text.substr(from, end - from));
        SIZE s{};
        if (!line.empty()) GetTextExtentPoint32W(dc, line.c_str(), int(line.size()), &s);
        widest = std::max<int>(widest, s.cx);
        from = end + 1;
    }
    return widest;
}

int neededWidth(HDC dc, const dlg::Control& c, const Dialog& model) {
    switch (c.kind) {
        case dlg::Kind::Label: return textExtent(dc, c.text);
        case dlg::Kind::Button:
        case dlg::Kind::DefaultButton: return textExtent(dc, c.text) + 4 * GetSystemMetrics(SM_CXEDGE) + 4;
        case dlg::Kind::GroupBox: return textExtent(dc, c.text) + 16;
        case dlg::Kind::Combo: {
            auto it = model.lists.find(c.id);
            int widest = 0;
            if (it != model.lists.end())
                for (const std::string& item : it->second) widest = std::max(widest, textExtent(dc, item));
            // The entry's text, its margins, and the button that opens the list.
            return widest + GetSystemMetrics(SM_CXVSCROLL) + 4 * GetSystemMetrics(SM_CXEDGE) + 4;
        }
        default: return 0;
    }
}

// Each control whose text needs more room grows away from the edge its
// text is aligned to (both ways when centred); a dialog too narrow for the
// grown controls grows with them.
void fitTexts(HWND w, Running& r) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, font);
    RECT client;
    GetClientRect(w, &client);
    int right = client.right;
    HWND child = GetWindow(w, GW_CHILD);
    for (const dlg::Control& c : r.table.controls) {
        if (!child) break;
        HWND control = child;
        child = GetWindow(child, GW_HWNDNEXT);
        // A label over several lines wraps inside its place.
        if (c.kind == dlg::Kind::Label && !std::strchr(c.text, '\n') && c.h >= 18) continue;
        int need = neededWidth(dc, c, r.model);
        RECT rc;
        GetWindowRect(control, &rc);
        MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&rc), 2);
        int extra = need - (rc.right - rc.left);
        if (need == 0 || extra <= 0) continue;
        if (c.style & dlg::AlignCentre && c.kind == dlg::Kind::Label) {
            rc.left -= extra / 2;
            rc.right += extra - extra / 2;
        } else if (c.style & dlg::AlignRight && c.kind == dlg::Kind::Label) {
            rc.left -= extra;
        } else {
            rc.right += extra;
        }
        if (rc.left < 0) {
            rc.right -= rc.left;
            rc.left = 0;
        }
        right = std::max<int>(right, rc.right + 2);
        MoveWindow(control, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, FALSE);
    }
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    if (right > client.right) {
        RECT outer;
        GetWindowRect(w, &outer);
        SetWindowPos(w, nullptr, 0, 0, outer.right - outer.left + right - client.right, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The dialog's template grows with the desktop's resolution; its picture
// is the one drawn for that resolution, made once for the run.
HBITMAP pictureForDialog(int id, int dpi) {
    if (dpi == PlainDpi) return loadPictureBitmap(id);
    auto& made = state().dialogPictures;
    auto key = std::make_pair(id, dpi);
    auto it = made.find(key);
    if (it != made.end()) return it->second;
    HBITMAP b = pictureAtDpi(id, dpi);
    if (b) made[key] = b;
    return b;
}

void showPictures(HWND w, Running& r) {
    int row = 0;
    for (const dlg::Control& c : r.table.controls) {
        ++row;
        if (c.kind != dlg::Kind::Picture) continue;
        HBITMAP bmp = pictureForDialog(c.picture, windowDpi(w));
        if (!bmp) continue;
        // Picture controls have no id of their own: find the row's window.
        HWND child = GetWindow(w, GW_CHILD);
        for (int i = 1; child && i < row; ++i) child = GetWindow(child, GW_HWNDNEXT);
        if (child) SendMessageW(child, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(bmp));
    }
}

void keepOnWorkArea(HWND w) {
    RECT r, work;
    GetWindowRect(w, &r);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    LONG x = std::max(work.left, std::min(r.left, work.right - (r.right - r.left)));
    LONG y = std::max(work.top, std::min(r.top, work.bottom - (r.bottom - r.top)));
    if (x != r.left || y != r.top) SetWindowPos(w, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

INT_PTR CALLBACK dialogProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    auto* r = reinterpret_cast<Running*>(GetWindowLongPtrW(w, DWLP_USER));
    switch (msg) {
        case WM_INITDIALOG: {
            r = reinterpret_cast<Running*>(lp);
            SetWindowLongPtrW(w, DWLP_USER, LONG_PTR(r));
            toControls(w, *r);
            showPictures(w, *r);
            fitTexts(w, *r);
            keepOnWorkArea(w);
            if (r->table.focusId != dlg::NoId) {
                SetFocus(GetDlgItem(w, r->table.focusId));
                return FALSE;
            }
            return TRUE;
        }
        case WM_COMMAND: {
            if (!r) return FALSE;
            int id = LOWORD(wp);
            bool fromControl = lp != 0;
            // Escape and the close box come as IDCANCEL without a control.
            if (id == IDCANCEL && !fromControl) {
                if (r->table.escapeId != dlg::NoId) command(w, *r, r->table.escapeId);
                return TRUE;
            }
            const dlg::Control* c = dlg::controlWithId(r->table, id);
            if (c && (c->kind == dlg::Kind::Button || c->kind == dlg::Kind::DefaultButton) &&
                HIWORD(wp) == BN_CLICKED) {
                command(w, *r, id);
                return TRUE;
            }
            return FALSE;
        }
        default: return FALSE;
    }
}

// ---- popup menus ----------------------------------------------------------

HMENU buildMenu(const std::vector<MenuItem>& items) {
    HMENU m = CreatePopupMenu();
    for (const MenuItem& it : items) {
        switch (it.kind) {
            case MenuItem::Separator: AppendMenuW(m, MF_SEPARATOR, 0, nullptr); break;
            case MenuItem::Submenu:
                AppendMenuW(m, MF_POPUP, UINT_PTR(buildMenu(it.children)), widen(it.text).c_str());
                break;
            case MenuItem::Command:
                AppendMenuW(m, MF_STRING | (it.grayed ? MF_GRAYED : 0u), UINT_PTR(it.id), widen(it.text).c_str());
                break;
        }
    }
    return m;
}

// The filter list of the file chooser: name and patterns, each ended by a
// zero, the list by one more.
std::string filterList(const OpenFileSpec& spec) {
    std::string out;
    for (const auto& [name, patterns] : spec.filters) {
        out += name;
        out += '\0';
        out += patterns;
        out += '\0';
    }
    out += '\0';
    return out;
}

}  // namespace

}  // namespace plat::win32

namespace plat {
using win32::gui;

int Dialog::messageBox(const MessageBoxSpec& spec) {
    auto& g = gui();
    if (win32::unattended()) return common::unattendedAnswer(spec);
    if (g.scripted && g.scripted->messageBox) return g.scripted->messageBox(spec);
    // Owned by the dialog that asks.
    return win32::showMessageBox(spec, GetActiveWindow());
}

int messageBox(const MessageBoxSpec& spec) {
    auto& g = gui();
    if (win32::unattended()) return common::unattendedAnswer(spec);
    if (g.scripted && g.scripted->messageBox) return g.scripted->messageBox(spec);
    return win32::showMessageBox(spec, spec.owned ? g.main : nullptr);
}

int trackPopupMenu(const Menu& menu, Point screen) {
    auto& g = gui();
    if (g.scripted && g.scripted->menu) return g.scripted->menu(menu, screen);
    if (!g.main) return 0;
    win32::Waiting waiting;
    HMENU m = win32::buildMenu(menu.items);
    // The menu closes when the user clicks elsewhere only if its owner is
    // the foreground window.
    SetForegroundWindow(g.main);
    int chosen = int(TrackPopupMenuEx(m, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, screen.x,
                                      screen.y, g.main, nullptr));
    DestroyMenu(m);
    return chosen;
}

int runDialog(Dialog& d) {
    auto& g = gui();
    if (g.scripted && g.scripted->dialog) return g.scripted->dialog(d);
    const dlg::Dialog* table = dlg::dialogNamed(d.templateName);
    if (!table) return IdCancel;
    std::vector<WORD> tmpl = win32::buildTemplate(*table);
    win32::Running running{d, *table};
    win32::Waiting waiting;
    INT_PTR result = DialogBoxIndirectParamW(win32::instance(), reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()),
                                             g.main, win32::dialogProc, LPARAM(&running));
    d.result = result < 0 ? IdCancel : int(result);
    return d.result;
}

bool chooseOpenFile(const OpenFileSpec& spec, std::string& path, std::string& fileTitle) {
    auto& g = gui();
    if (g.scripted && g.scripted->openFile) return g.scripted->openFile(spec, path, fileTitle);
    std::string filters = win32::filterList(spec);
    char file[MAX_PATH * 4] = {};
    char title[MAX_PATH] = {};
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = g.main;
    ofn.lpstrFilter = filters.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrInitialDir = spec.initialDir.empty() ? nullptr : spec.initialDir.c_str();
    ofn.lpstrTitle = spec.title.empty() ? nullptr : spec.title.c_str();
    ofn.lpstrDefExt = spec.defaultExt.empty() ? nullptr : spec.defaultExt.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    win32::Waiting waiting;
    if (!GetOpenFileNameA(&ofn)) return false;
    path = file;
    fileTitle = title;
    return true;
}

void setScriptedUser(const ScriptedUser* user) { gui().scripted = user; }

}  // namespace plat
