#include "platform/linux/X11Clients.h"

namespace X11Clients {

uint32_t clientOf(xcb_connection_t *connection, uint32_t resource)
{
    return resource & ~xcb_get_setup(connection)->resource_id_mask;
}

bool madeHere(xcb_connection_t *connection, uint32_t resource)
{
    return clientOf(connection, resource) == clientOf(connection, xcb_get_setup(connection)->resource_id_base);
}

} // namespace X11Clients
