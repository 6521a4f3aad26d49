#pragma once

// AT-SPI's headers last in any includer: GLib names a struct member as Qt's keyword.
#include "platform/linux/AtspiLookUp.h"

#include <QtGlobal>

#include <chrono>
#include <utility>

// The active window of the process's application on the accessibility bus,
// with a reference the caller owns; none when there is none.
inline AtspiAccessible *activeWindowOf(qint64 processId)
{
    const AtspiLookUpBudget budget(std::chrono::seconds(5));
    AtspiAccessible *desktop = atspi_get_desktop(0);
    AtspiAccessible *active = nullptr;
    for (int a = 0; !active && a < atspi_accessible_get_child_count(desktop, nullptr); ++a) {
        AtspiAccessible *application = atspi_accessible_get_child_at_index(desktop, a, nullptr);
        if (!application)
            continue;
        const bool isTheProcess = atspi_accessible_get_process_id(application, nullptr) == guint(processId);
        for (int w = 0; isTheProcess && !active && w < atspi_accessible_get_child_count(application, nullptr); ++w) {
            AtspiAccessible *window = atspi_accessible_get_child_at_index(application, w, nullptr);
            if (window && atspiHasFreshState(window, ATSPI_STATE_ACTIVE, budget))
                active = std::exchange(window, nullptr);
            if (window)
                g_object_unref(window);
        }
        g_object_unref(application);
    }
    g_object_unref(desktop);
    return active;
}
