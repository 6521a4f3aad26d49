#include "platform/linux/AtspiMainContext.h"

#include "platform/linux/GlibContextPump.h"

#include <QCoreApplication>
#include <QPointer>

#include <atspi/atspi.h>

void moveAtspiToItsOwnContext()
{
    static QPointer<GlibContextPump> pump;
    QCoreApplication *application = QCoreApplication::instance();
    // Without a bus there is nothing to move, and libdbus aborts on a null
    // connection.
    DBusConnection *bus = atspi_get_a11y_bus();
    if (pump || !application || !bus)
        return;
    pump = new GlibContextPump(application);
    GMainContext *context = pump->context();
    atspi_set_main_context(context);
    // A call that waits for its answer reads what comes before it into the
    // connection's queue, where no descriptor tells of it: the connection
    // says so itself.
    dbus_connection_set_dispatch_status_function(
        bus,
        [](DBusConnection *, DBusDispatchStatus status, void *data) {
            if (status == DBUS_DISPATCH_DATA_REMAINS)
                g_main_context_wakeup(static_cast<GMainContext *>(data));
        },
        context, nullptr);
    // The connection's watches were attached here, between runs.
    g_main_context_wakeup(context);
    // Before the pump, a child of the application, goes.
    QObject::connect(application, &QObject::destroyed, [bus] {
        dbus_connection_set_dispatch_status_function(bus, nullptr, nullptr, nullptr);
        atspi_set_main_context(g_main_context_default());
    });
}
