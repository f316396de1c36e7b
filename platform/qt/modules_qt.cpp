// SPDX-License-Identifier: GPL-3.0-or-later
// Finds and loads the sound and HTTP modules (see modules.h): beside the
// program in the build folder, in the library folder once installed.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "platform/qt/modules.h"
#include "platform/qt/qt_state.h"

#ifndef KLEMMORA_MODULES_FROM_BIN
#define KLEMMORA_MODULES_FROM_BIN "../lib/klemmora"
#endif

namespace plat::qt {

namespace {

// Only the program's own folders are searched, never the library path: the
// module runs inside the program.
template <class Table>
const Table* load(const char* file, const char* entry) {
    std::error_code ec;
    const std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    std::string why = "the program's folder is unknown";
    for (const std::filesystem::path& dir : {bin, bin / KLEMMORA_MODULES_FROM_BIN}) {
        if (ec) break;
        const std::string path = (dir / file).lexically_normal().string();
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* e = dlerror();
            why = e ? e : path + ": cannot be loaded";
            continue;
        }
        auto entryPoint = reinterpret_cast<const Table* (*)()>(dlsym(handle, entry));
        const Table* table = entryPoint ? entryPoint() : nullptr;
        if (table && table->version == ModuleVersion) return table;  // stays loaded for good
        why = path + " is of another build";
        dlclose(handle);
    }
    std::fprintf(stderr, "klemmora: %s: %s\n", file, why.c_str());
    return nullptr;
}

// Loads the module the first time it is asked for, and only then.
template <class Table>
const Table* loadOnce(ModuleSlot<Table>& slot, const char* file, const char* entry) {
    std::lock_guard lock(backend().modules.lock);
    if (!slot.tried) {
        slot.tried = true;
        slot.table = load<Table>(file, entry);
    }
    return slot.table;
}

}  // namespace

const SoundModule* soundModule() {
    return loadOnce(backend().modules.sound, "klemmora-sound.so", "klemmora_sound_module");
}

const HttpModule* httpModule() {
    return loadOnce(backend().modules.http, "klemmora-http.so", "klemmora_http_module");
}

}  // namespace plat::qt
