// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store in the registry. Every value is read and written under
// HKEY_CURRENT_USER\SOFTWARE\klemmora, which an ordinary user may write; the
// working directory alone is also looked for under HKEY_LOCAL_MACHINE, where
// a machine-wide installer puts it. Values of the "settings" subkey are named
// "settings/<value>".
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/store.h"
#include "platform/testing.h"
#include "platform/win32/win32_state.h"

namespace plat {

namespace {

const std::string MainKey = "SOFTWARE\\klemmora";

// The main key in use: tests give each run a key of its own.
std::string rootKey() {
    const std::string& chosen = win32::state().storeKey;
    return chosen.empty() ? MainKey : chosen;
}

struct Name {
    std::string key;    // under the root
    std::string value;
};

Name split(const std::string& name) {
    auto slash = name.rfind('/');
    if (slash == std::string::npos) return {rootKey(), name};
    return {rootKey() + "\\" + name.substr(0, slash), name.substr(slash + 1)};
}

std::string keyPath(const std::string& key) { return key.empty() ? rootKey() : rootKey() + "\\" + key; }

// Owns an open key for the length of one call.
struct Key {
    HKEY h = nullptr;
    LONG status = ERROR_FILE_NOT_FOUND;
    Key(HKEY root, const std::string& path, REGSAM access) {
        status = RegOpenKeyExA(root, path.c_str(), 0, access, &h);
        if (status != ERROR_SUCCESS) h = nullptr;
    }
    ~Key() {
        if (h) RegCloseKey(h);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
};

bool createKey(const std::string& path, HKEY& out) {
    return RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &out,
                           nullptr) == ERROR_SUCCESS;
}

// Reads one raw value; the status says whether the key or the value is missing.
StoreStatus readRaw(HKEY root, const Name& n, DWORD& type, std::string& data) {
    Key k(root, n.key, KEY_READ);
    if (!k.h) return StoreStatus::KeyMissing;
    DWORD size = 0;
    LONG r = RegQueryValueExA(k.h, n.value.c_str(), nullptr, &type, nullptr, &size);
    if (r == ERROR_FILE_NOT_FOUND) return StoreStatus::ValueMissing;
    if (r != ERROR_SUCCESS) return StoreStatus::Unreadable;
    data.assign(size, '\0');
    r = RegQueryValueExA(k.h, n.value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    if (r != ERROR_SUCCESS) return StoreStatus::Unreadable;
    data.resize(size);
    return StoreStatus::Ok;
}

// The user's value first; the machine's "wkdir" when the user has none, as
// an installer for all users writes it there.
StoreStatus read(const std::string& name, DWORD& type, std::string& data) {
    Name n = split(name);
    StoreStatus s = readRaw(HKEY_CURRENT_USER, n, type, data);
    if (s == StoreStatus::Ok || name != "wkdir") return s;
    StoreStatus machine = readRaw(HKEY_LOCAL_MACHINE, n, type, data);
    return machine == StoreStatus::Ok ? machine : s;
}

std::string trimmed(const std::string& s) {
    auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

bool write(const std::string& name, DWORD type, const void* data, DWORD size) {
    Name n = split(name);
    HKEY k = nullptr;
    if (!createKey(n.key, k)) return false;
    LONG r = RegSetValueExA(k, n.value.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(k);
    return r == ERROR_SUCCESS;
}

}  // namespace

bool storeKeyExists(const std::string& key) {
    if (Key(HKEY_CURRENT_USER, keyPath(key), KEY_READ).h) return true;
    // The machine's main key counts: an installer made it for this user too.
    return key.empty() && Key(HKEY_LOCAL_MACHINE, keyPath(key), KEY_READ).h;
}

bool storeCreateKey(const std::string& key) {
    HKEY k = nullptr;
    if (!createKey(keyPath(key), k)) return false;
    RegCloseKey(k);
    return true;
}

namespace {

// The number a REG_DWORD value holds; nothing for any other kind of value.
std::optional<DWORD> dwordOf(DWORD type, const std::string& data) {
    if (type != REG_DWORD || data.size() != 4) return std::nullopt;
    DWORD v = 0;
    std::memcpy(&v, data.data(), 4);
    return v;
}

}  // namespace

StoreStatus storeReadString(const std::string& name, std::string& out) {
    DWORD type = 0;
    std::string data;
    StoreStatus s = read(name, type, data);
    if (s != StoreStatus::Ok) return s;
    if (auto v = dwordOf(type, data)) {
        out = std::to_string(*v);
        return StoreStatus::Ok;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) return StoreStatus::Unreadable;
    // The stored text may or may not end in its terminating zero.
    while (!data.empty() && data.back() == '\0') data.pop_back();
    out = data;
    return StoreStatus::Ok;
}

StoreStatus storeReadNumber(const std::string& name, std::uint32_t& out) {
    DWORD type = 0;
    std::string data;
    StoreStatus s = read(name, type, data);
    if (s != StoreStatus::Ok) return s;
    if (auto v = dwordOf(type, data)) {
        out = *v;
        return StoreStatus::Ok;
    }
    if (type != REG_SZ) return StoreStatus::Unreadable;
    // A number someone typed in as text counts, as it does in the INI file.
    std::string text = trimmed(std::string(data.c_str()));
    if (text.empty()) return StoreStatus::Unreadable;
    char* end = nullptr;
    long long n = std::strtoll(text.c_str(), &end, 10);  // plain decimal: "030" is 30
    if (*end != '\0' || n < INT32_MIN || n > static_cast<long long>(UINT32_MAX)) return StoreStatus::Unreadable;
    out = static_cast<std::uint32_t>(n);
    return StoreStatus::Ok;
}

bool storeWriteString(const std::string& name, const std::string& value) {
    return write(name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

bool storeWriteNumber(const std::string& name, std::uint32_t value) {
    DWORD v = value;
    return write(name, REG_DWORD, &v, sizeof v);
}

// The registry keeps what was written without being asked.
void storeSync() {}
// The registry writes its keys to disk by itself; nothing to hold.
void storeHoldSync(bool) {}

void storeUseFolder(const std::string& folder) {
    if (folder.empty()) {
        win32::state().storeKey.clear();
        return;
    }
    // A key of its own for the folder; a backslash would make it a path of keys.
    std::string name = folder;
    for (char& c : name)
        if (c == '\\') c = '/';
    win32::state().storeKey = MainKey + "-stores\\" + name;
}

// The registry has no file of its own that could be replaced.
std::string storeTrouble() { return {}; }

}  // namespace plat
