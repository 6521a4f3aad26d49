#pragma once

#include <QSet>

#include <algorithm>
#include <vector>

#include <glib.h>

// The descriptors that the main thread's loop polls on every turn, where it
// runs on GLib's default context (Qt's loop on Linux does); none elsewhere.
inline QSet<int> mainLoopDescriptors()
{
    std::vector<GPollFD> polled(256);
    gint timeout = 0;
    const gint count
        = g_main_context_query(g_main_context_default(), G_MAXINT, &timeout, polled.data(), gint(polled.size()));
    QSet<int> descriptors;
    for (gint index = 0; index < std::min(count, gint(polled.size())); ++index)
        descriptors.insert(polled[size_t(index)].fd);
    return descriptors;
}
