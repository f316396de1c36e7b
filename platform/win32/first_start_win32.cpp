// SPDX-License-Identifier: GPL-3.0-or-later
// The first start on an account that was never set up: neither the user nor
// an installer left a key in the registry.
#include <cstdio>

#include "platform/first_start.h"
#include "platform/store.h"
#include "setup/prepare_win32.h"

namespace plat {

bool prepareFirstStart() {
    if (storeKeyExists("")) return false;
    setup::PreparedDir p = setup::prepareWorkDirWin32();
    // No box: the program goes on, and whatever is missing is reported where
    // it is needed (a month file that cannot be saved, say).
    for (const std::string& e : p.errors) std::fprintf(stderr, "klemmora: %s\n", e.c_str());
    return p.ok();
}

}  // namespace plat
