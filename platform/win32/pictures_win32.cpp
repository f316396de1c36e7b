// The shipped pictures: bitmap resources of the program under their
// numbers, made at build time from resources/pictures/*.png. A program
// built without them (the test suite) reads the same bitmaps from the
// pictures folder beside it.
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

HBITMAP readPicture(int id) {
    // A DIB section keeps the picture's own colours, whatever the screen's depth.
    HANDLE h = LoadImageW(instance(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (h) return static_cast<HBITMAP>(h);
    static const std::wstring folder = folderOfProgram() + L"\\pictures\\";
    std::wstring file = folder + std::to_wstring(id) + L".bmp";
    return static_cast<HBITMAP>(LoadImageW(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0,
                                           LR_LOADFROMFILE | LR_CREATEDIBSECTION));
}

}  // namespace

// Each picture is read once: the pages load the same skins again and again.
HBITMAP loadPictureBitmap(int id) {
    static std::map<int, HBITMAP> read;
    auto it = read.find(id);
    if (it != read.end()) return it->second;
    HBITMAP b = readPicture(id);
    if (b) read[id] = b;
    return b;
}

}  // namespace plat::win32
