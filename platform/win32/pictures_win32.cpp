// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped pictures: bitmap resources of the program under their
// numbers, made at build time from resources/pictures/*.png. A program
// built without them (the test suite) reads the same bitmaps from the
// pictures folder beside it.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "platform/win32/gui_win32.h"

namespace plat::win32 {

namespace {

std::wstring folderOfProgram() {
    wchar_t path[MAX_PATH * 2] = {};
    DWORD n = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    std::wstring p(path, n);
    std::size_t slash = p.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : p.substr(0, slash);
}

// The copies drawn at 2x and 3x are resources numbered 20000 and 30000 above
// their picture, and files named <id>@2x.bmp beside the plain ones.
constexpr int CopyNumbers = 10000;

HBITMAP readPicture(int id, int times) {
    // A DIB section keeps the picture's own colours, whatever the screen's depth.
    int number = times > 1 ? times * CopyNumbers + id : id;
    HANDLE h = LoadImageW(instance(), MAKEINTRESOURCEW(number), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (h) return static_cast<HBITMAP>(h);
    static const std::wstring folder = folderOfProgram() + L"\\pictures\\";
    std::wstring file =
        folder + std::to_wstring(id) + (times > 1 ? L"@" + std::to_wstring(times) + L"x" : L"") + L".bmp";
    return static_cast<HBITMAP>(LoadImageW(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0,
                                           LR_LOADFROMFILE | LR_CREATEDIBSECTION));
}

}  // namespace

// Each picture is read once: the pages load the same skins again and again.
HBITMAP loadPictureBitmap(int id) { return loadPictureCopy(id, 1); }

HBITMAP loadPictureCopy(int id, int times) {
    auto& read = state().pictures;
    auto key = std::make_pair(id, times);
    auto it = read.find(key);
    if (it != read.end()) return it->second;
    HBITMAP b = readPicture(id, times);
    if (b || times > 1) read[key] = b;  // a copy not drawn is not looked for again
    return b;
}

HBITMAP pictureAtDpi(int id, int dpi, int* logicalWidth, int* logicalHeight) {
    HBITMAP plain = loadPictureBitmap(id);
    BITMAP info{};
    if (!plain || !GetObject(plain, sizeof info, &info)) return nullptr;
    if (logicalWidth) *logicalWidth = info.bmWidth;
    if (logicalHeight) *logicalHeight = info.bmHeight;
    HBITMAP source = nullptr;
    int needed = std::max(2, int(std::ceil(dpi / double(PlainDpi) - 1e-9)));
    for (int n = needed; n <= 3 && !source && dpi > PlainDpi; ++n) source = loadPictureCopy(id, n);
    for (int n = 3; n >= 2 && !source && dpi > PlainDpi; --n) source = loadPictureCopy(id, n);
    if (!source) source = plain;
    BITMAP from{};
    GetObject(source, sizeof from, &from);
    const int width = toDevice(info.bmWidth, dpi), height = toDevice(info.bmHeight, dpi);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP out = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!out) return nullptr;
    HDC to = CreateCompatibleDC(nullptr), src = CreateCompatibleDC(nullptr);
    HGDIOBJ oldTo = SelectObject(to, out), oldSrc = SelectObject(src, source);
    if (from.bmWidth == width && from.bmHeight == height) {
        BitBlt(to, 0, 0, width, height, src, 0, 0, SRCCOPY);
    } else {
        SetStretchBltMode(to, HALFTONE);
        SetBrushOrgEx(to, 0, 0, nullptr);
        StretchBlt(to, 0, 0, width, height, src, 0, 0, from.bmWidth, from.bmHeight, SRCCOPY);
    }
    SelectObject(to, oldTo);
    SelectObject(src, oldSrc);
    DeleteDC(to);
    DeleteDC(src);
    return out;
}

}  // namespace plat::win32
