#pragma once

#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

namespace X11Atoms {

// The atoms of `names`, in order, asked for in one round trip; XCB_ATOM_NONE
// for each the server did not answer.
QList<xcb_atom_t> interned(xcb_connection_t *connection, const QList<QByteArray> &names);

} // namespace X11Atoms
