// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers on libxcb shared by the files that speak to the X server
// directly (the countdown's title, the clipboard's owner).
#pragma once
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace plat::qt {

// The atom of a name on that connection, or XCB_ATOM_NONE when the server
// did not answer.
inline xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

}  // namespace plat::qt
