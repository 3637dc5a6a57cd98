#pragma once

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

// The X connection Qt draws the windows on; none on another platform, offscreen included.
xcb_connection_t* x11Connection();

template <typename Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> Owned<Reply> owned(Reply* reply) {
    return Owned<Reply>(reply, &std::free);
}

xcb_atom_t atom(xcb_connection_t* x, const char* name);
