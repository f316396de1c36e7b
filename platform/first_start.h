// SPDX-License-Identifier: GPL-3.0-or-later
// The first start on an account that was never set up.
#pragma once

namespace plat {

// When the settings store has no file at all, prepares the working directory
// exactly as klemmora-setup does and names it in the store, so an installed
// program needs no set-up step. A store that exists is left alone, also when
// it lacks the working directory: that is a broken set-up, not a new one.
// Returns true when it prepared a working directory without a fault.
bool prepareFirstStart();

}  // namespace plat
