#include "platform/linux/AtspiLookUp.h"

#include "platform/linux/AtspiCallScope.h"

bool atspiHasState(AtspiAccessible *accessible, AtspiStateType state)
{
    const AtspiCallScope call;
    AtspiStateSet *states = atspi_accessible_get_state_set(accessible);
    const bool contains = states && atspi_state_set_contains(states, state);
    if (states)
        g_object_unref(states);
    return contains;
}

bool atspiHasFreshState(AtspiAccessible *accessible, AtspiStateType state, const AtspiLookUpBudget &budget)
{
    if (!budget.limitNextCall())
        return false;
    atspi_accessible_clear_cache(accessible);
    return atspiHasState(accessible, state);
}

// libatspi's own question for the process waits as long as the bus allows
// (25 s), whatever time-out it was given: it is asked here, on the same
// connection, within the budget.
qint64 atspiProcessOf(AtspiAccessible *accessible, const AtspiLookUpBudget &budget)
{
    const AtspiApplication *application = accessible->parent.app;
    DBusConnection *bus = atspi_get_a11y_bus();
    const int timeoutMs = int(budget.timeLeft().count());
    if (!application || !application->bus_name || !bus || timeoutMs < 1)
        return 0;
    DBusMessage *question = dbus_message_new_method_call(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID");
    if (!question)
        return 0;
    const char *busName = application->bus_name;
    dbus_message_append_args(question, DBUS_TYPE_STRING, &busName, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage *answer = dbus_connection_send_with_reply_and_block(bus, question, timeoutMs, &error);
    dbus_message_unref(question);
    dbus_uint32_t processId = 0;
    if (answer) {
        if (!dbus_message_get_args(answer, &error, DBUS_TYPE_UINT32, &processId, DBUS_TYPE_INVALID))
            processId = 0;
        dbus_message_unref(answer);
    }
    dbus_error_free(&error);
    return qint64(processId);
}
