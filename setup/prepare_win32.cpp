// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/prepare_win32.h"

#include <windows.h>

#include "klemmora_payload.h"
#include "platform/files.h"
#include "platform/store.h"

namespace setup {

namespace {

// installFile looks for the last backslash to find a file's folder, so paths must pass through
// here first.
std::string nativePath(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// A step that fails hands null to the next, so one test of data at the end covers them all. The
// bytes belong to the loaded module: the caller must not free them.
bool payloadBytes(int id, const void*& data, DWORD& size) {
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(10) /* RT_RCDATA */);
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    data = loaded ? LockResource(loaded) : nullptr;
    size = found ? SizeofResource(nullptr, found) : 0;
    return data != nullptr;
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void installFile(int id, const std::string& to, PreparedDir& p) {
    if (exists(to)) return;  // a user's own sound or page stays
    const void* data = nullptr;
    DWORD size = 0;
    if (!payloadBytes(id, data, size)) {
        p.errors.push_back("the program lacks its copy of " + to);
        return;
    }
    auto slash = to.find_last_of('\\');
    // The result is not looked at: without its folder the write below fails, and that is reported.
    if (slash != std::string::npos) plat::makeDirs(to.substr(0, slash));
    if (!plat::writeFileAtomic(to, data, size))
        p.errors.push_back("cannot write " + to + ": " + plat::errorText(plat::lastError()));
}

void makeFolders(const std::string& work, PreparedDir& p) {
    for (const char* sub : {"", "\\dailytask", "\\stats", "\\sound"})
        if (!plat::makeDirs(work + sub)) p.errors.push_back("cannot make " + work + sub);
}

// The offline pages' address as a browser takes it: file:///C:/...
std::string fileUrl(const std::string& folder) {
    std::string url = "file:///" + folder;
    for (char& c : url)
        if (c == '\\') c = '/';
    return url;
}

}  // namespace

std::string defaultWorkDirWin32() { return plat::userDataDir(); }

PreparedDir prepareWorkDirWin32() {
    PreparedDir p;
    // A failed read and an empty name are treated alike: both get the default folder.
    if (plat::storeReadString("wkdir", p.workDir) != plat::StoreStatus::Ok || p.workDir.empty()) {
        p.workDir = defaultWorkDirWin32();
        if (!plat::storeWriteString("wkdir", p.workDir))
            p.errors.push_back("cannot write the working directory into the registry");
    }
    // p.workDir keeps the spelling found in the store; only the paths built from here on use
    // backslashes.
    const std::string work = nativePath(p.workDir);
    makeFolders(work, p);
    bool site = false;
    // A file that fails adds its line to p.errors and the loop goes on with the rest.
    for (const PayloadFile& f : PayloadFiles) {
        installFile(f.id, work + "\\" + nativePath(f.path), p);
        // rfind from position 0 can match only at the start: "site/a.html" counts,
        // "sound/site/a.wav" does not.
        site |= std::string(f.path).rfind("site/", 0) == 0;
    }
    std::string website;
    // The order of the tests matters: the address is written only when the payload has pages and
    // no website could be read, so a stored one stays.
    if (site && plat::storeReadString("website", website) != plat::StoreStatus::Ok &&
        !plat::storeWriteString("website", fileUrl(work + "\\site")))
        p.errors.push_back("cannot write the website into the registry");
    return p;
}

}  // namespace setup
