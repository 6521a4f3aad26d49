#pragma once

#include <cstdint>

#include <xcb/xcb.h>

// Which X client made a resource: every id a client makes carries the bits
// the server chose for that client, and the client chooses the rest.
namespace X11Clients {

// The bits of the resource's id that name the client that made it.
uint32_t clientOf(xcb_connection_t *connection, uint32_t resource);

// Whether the resource is one of this connection's own.
bool madeHere(xcb_connection_t *connection, uint32_t resource);

} // namespace X11Clients
