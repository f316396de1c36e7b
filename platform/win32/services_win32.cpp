// SPDX-License-Identifier: GPL-3.0-or-later
// Small services on Win32: sound, web pages, the clipboard, HTTP, the
// system's version and calls onto the UI thread.
#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>

#include "platform/cp1252.h"
#include "platform/services.h"
#include "platform/testing.h"
#include "platform/win32/win32_state.h"

namespace {

// The UI thread is the one that starts the program (static objects are made
// on it, before main).
const DWORD uiThread = GetCurrentThreadId();

constexpr UINT WmCall = WM_APP + 1;

using plat::win32::state;

int cp1252Byte(char32_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<int>(u);
    for (int i = 0; i < 32; ++i)
        if (plat::Cp1252High[i] == u) return 0x80 + i;
    return -1;
}

LRESULT CALLBACK hiddenProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        case WmCall:
            (*reinterpret_cast<const std::function<void()>*>(l))();
            return 0;
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            // The last moment a program is sure to have: save now.
            if (w) plat::win32::runSessionEnd((l & ENDSESSION_LOGOFF) ? "logout" : "shutdown");
            return 0;
        default:
            return DefWindowProcA(h, msg, w, l);
    }
}

void play(const std::string& path, bool loop) {
    plat::stopSound();
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    DWORD flags = SND_FILENAME | SND_ASYNC | SND_NODEFAULT | (loop ? SND_LOOP : 0);
    // Without a sound device the call fails, and the program stays silent.
    PlaySoundA(path.c_str(), nullptr, flags);
    state().playing = path;
}

bool startsWith(const std::string& s, const char* prefix) {
    std::size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

namespace plat::win32 {

void ensureCallWindow() {
    auto& s = state();
    if (s.callWindow || GetCurrentThreadId() != uiThread) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = hiddenProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KlemmoraHidden";
    RegisterClassA(&wc);
    // A top-level window that is never shown: unlike a message-only window
    // it also hears the session's end.
    s.callWindow = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                   wc.hInstance, nullptr);
}

HWND callWindow() { return state().callWindow; }

std::wstring cp1252ToWide(const std::string& bytes) {
    std::wstring w;
    w.reserve(bytes.size());
    for (unsigned char c : bytes) w.push_back(wchar_t(cp1252Char(c)));
    return w;
}

std::string wideToCp1252(const wchar_t* text, std::size_t count) {
    std::string out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        char32_t u = text[i];
        // A surrogate pair is one character, so it becomes one '?'.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
        int b = cp1252Byte(u);
        out.push_back(b >= 0 ? static_cast<char>(b) : '?');
    }
    return out;
}

}  // namespace plat::win32

namespace plat {

void playSoundLoop(const std::string& path) { play(path, true); }
void playSoundOnce(const std::string& path) { play(path, false); }
void stopSound() {
    auto& playing = win32::state().playing;
    if (!playing.empty()) PlaySoundA(nullptr, nullptr, 0);
    playing.clear();
}
std::string soundPlaying() { return win32::state().playing; }

void openUrl(const std::string& url) {
    if (const auto& sink = win32::state().urlSink) {
        sink(url);
        return;
    }
    // Only web pages (and the offline copy of the site): any other address
    // could name a program for the shell to start.
    if (!startsWith(url, "http://") && !startsWith(url, "https://") && !startsWith(url, "file:///")) return;
    ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
}

void setUrlSink(std::function<void(const std::string&)> sink) { win32::state().urlSink = std::move(sink); }

std::string utf8ToCp1252(const std::string& utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    std::string out;
    for (std::size_t i = 0; i < w.size(); ++i) {
        char32_t u = w[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < w.size()) {
            ++i;
            continue;  // beyond U+FFFF: no byte
        }
        int b = cp1252Byte(u);
        if (b >= 0) out.push_back(static_cast<char>(b));
    }
    return out;
}

std::string cp1252ToUtf8(const std::string& bytes) {
    std::wstring w = win32::cp1252ToWide(bytes);
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// The clipboard is read and written as Unicode text and converted here, so
// its Windows-1252 bytes are the same whatever code page the machine runs
// with; Windows gives the CF_TEXT form to programs that ask for it.
bool clipboardSetText(const std::string& cp1252) {
    std::wstring w = win32::cp1252ToWide(cp1252);
    if (!OpenClipboard(win32::callWindow())) return false;
    EmptyClipboard();
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (w.size() + 1) * sizeof(wchar_t));
    bool ok = false;
    if (mem) {
        auto* p = static_cast<wchar_t*>(GlobalLock(mem));
        std::memcpy(p, w.c_str(), (w.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(mem);
        ok = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
        if (!ok) GlobalFree(mem);
    }
    CloseClipboard();
    return ok;
}

bool clipboardReadText(const std::function<bool(std::string_view piece)>& take) {
    if (!OpenClipboard(win32::callWindow())) return false;
    HANDLE h = GetClipboardData(CF_UNICODETEXT);
    const auto* p = h ? static_cast<const wchar_t*>(GlobalLock(h)) : nullptr;
    if (!p) {
        CloseClipboard();
        return false;
    }
    // Pieces small enough to stay in the cache; a pair stays in one piece.
    constexpr std::size_t PieceChars = 64 * 1024;
    const std::size_t count = wcslen(p);
    for (std::size_t at = 0; at < count;) {
        std::size_t n = std::min(PieceChars, count - at);
        if (at + n < count && p[at + n - 1] >= 0xD800 && p[at + n - 1] <= 0xDBFF) ++n;
        std::string piece = win32::wideToCp1252(p + at, n);
        at += n;
        if (!take(piece)) break;
    }
    GlobalUnlock(h);
    CloseClipboard();
    return true;
}

// The system keeps the clipboard's data and hands it over itself.
bool clipboardOwnerSilent() { return false; }

bool clipboardGetText(std::string& cp1252) {
    cp1252.clear();
    return clipboardReadText([&cp1252](std::string_view piece) {
        cp1252.append(piece);
        return true;
    });
}

OsInfo osInfo() {
    // GetVersionExA tells a program without a manifest an old version; the
    // kernel's own call tells the truth.
    OsInfo o;
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    auto get = ntdll ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                     : nullptr;
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    if (!get || get(&v) != 0) return o;
    o.ok = true;
    // Named by platform, as the version record of old tells it.
    switch (v.dwPlatformId) {
        case VER_PLATFORM_WIN32s: o.name = "Windows 3.1"; break;
        case VER_PLATFORM_WIN32_WINDOWS: o.name = "Windows 95"; break;
        case VER_PLATFORM_WIN32_NT: o.name = "Windows NT"; break;
        default: o.name = "OS PlatformId: " + std::to_string(v.dwPlatformId); break;
    }
    o.release = std::to_string(v.dwMajorVersion) + "." + std::to_string(v.dwMinorVersion) + "." +
                std::to_string(v.dwBuildNumber);
    o.version = win32::wideToCp1252(v.szCSDVersion, wcslen(v.szCSDVersion));
    o.servicePack = o.version;
    return o;
}

bool isUiThread() { return GetCurrentThreadId() == uiThread; }

void runOnUiThread(const std::function<void()>& fn) {
    // A sent message is handled by the UI thread also inside a message box's
    // or a dialog's own loop, and the sender waits until it is done.
    HWND hidden = win32::callWindow();
    if (isUiThread() || !hidden) {
        fn();
        return;
    }
    SendMessageA(hidden, WmCall, 0, reinterpret_cast<LPARAM>(&fn));
}

}  // namespace plat
