#pragma once

#include <optional>

#include <xcb/xcb.h>

// Connections to the display for selection reads, each with the atoms a read
// needs, opened ahead of the read that takes it: on a busy machine opening
// one can take the display hundreds of milliseconds, which no read can wait
// for within an owner's answer limit. Each serves one read only and is closed
// with it, so that nothing of one read reaches another.
namespace X11SelectionConnections {

struct Connection
{
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t clipboard = XCB_ATOM_NONE;
    xcb_atom_t incremental = XCB_ATOM_NONE;
    xcb_atom_t property = XCB_ATOM_NONE;
    xcb_atom_t targets = XCB_ATOM_NONE;
    xcb_atom_t multiple = XCB_ATOM_NONE;
    xcb_atom_t atomPair = XCB_ATOM_NONE;
};

// A connection to the display that DISPLAY names, opened ahead where one is
// ready, else now; none when the display cannot be reached. The caller closes
// it. From any thread; the next read's connection is then opened in the
// background.
std::optional<Connection> take();

} // namespace X11SelectionConnections
