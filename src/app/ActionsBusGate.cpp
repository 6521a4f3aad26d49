#include "app/ActionsBusGate.h"

#include "app/ActionsBusAdaptor.h"
#include "app/ExternalInputLimits.h"
#include "base/Logging.h"

#include <QMetaMethod>

#include <cstring>
#include <optional>

#include <sys/socket.h>

namespace {

VERBATIX_LOGGING_CATEGORY(lcActions, "Actions")

// The most bytes a text within the bound takes in UTF-8: three a UTF-16 unit.
constexpr size_t maxTextBytes = 3 * size_t(ExternalInputLimits::maxTextUnits);
// The ids of a call count together as one text.
constexpr size_t maxIdsBytes = 3 * size_t(ExternalInputLimits::maxTextLength);

// Whether the text at `arguments` is longer than `limit` bytes, read no
// further than that.
bool textExceeds(DBusMessageIter *arguments, size_t limit, size_t *length)
{
    const char *text = nullptr;
    dbus_message_iter_get_basic(arguments, &text);
    *length = strnlen(text, limit + 1);
    return *length > limit;
}

// Whether a list of texts holds more bytes than its texts together may, or
// more texts than the bound has characters, looked at no further than that.
bool textListExceeds(DBusMessageIter *arguments)
{
    DBusMessageIter texts;
    dbus_message_iter_recurse(arguments, &texts);
    size_t bytes = 0;
    size_t count = 0;
    for (; dbus_message_iter_get_arg_type(&texts) == DBUS_TYPE_STRING; dbus_message_iter_next(&texts)) {
        size_t length = 0;
        if (textExceeds(&texts, maxIdsBytes - bytes, &length) || ++count > size_t(ExternalInputLimits::maxTextLength))
            return true;
        bytes += length;
    }
    return false;
}

// Why a call is answered before it is decoded.
struct Refusal
{
    int argument;
    bool isTooLong;
};

// The first argument too large to decode, or of a type that no action
// takes (lists other than of texts, structures, variants), from the message
// as it came: no text is copied.
std::optional<Refusal> refusalOf(DBusMessage *call)
{
    DBusMessageIter arguments;
    if (!dbus_message_iter_init(call, &arguments))
        return std::nullopt;
    int index = 0;
    do {
        const int type = dbus_message_iter_get_arg_type(&arguments);
        size_t length = 0;
        if (type == DBUS_TYPE_ARRAY && dbus_message_iter_get_element_type(&arguments) == DBUS_TYPE_STRING) {
            if (textListExceeds(&arguments))
                return Refusal {index, true};
        } else if (!dbus_type_is_basic(type)) {
            return Refusal {index, false};
        } else if ((type == DBUS_TYPE_STRING || type == DBUS_TYPE_OBJECT_PATH)
            && textExceeds(&arguments, maxTextBytes, &length)) {
            return Refusal {index, true};
        }
        ++index;
    } while (dbus_message_iter_next(&arguments));
    return std::nullopt;
}

// The argument's name as the interface declares it.
QByteArray argumentName(const char *method, int index)
{
    const QMetaObject &actions = ActionsBusAdaptor::staticMetaObject;
    for (int m = actions.methodOffset(); m < actions.methodCount(); ++m) {
        const QMetaMethod slot = actions.method(m);
        if (method && slot.name() == method && index < slot.parameterCount())
            return slot.parameterNames().at(index);
    }
    return "arg" + QByteArray::number(index);
}

void sendAndDrop(DBusConnection *connection, DBusMessage *message)
{
    if (message) {
        dbus_connection_send(connection, message, nullptr);
        dbus_message_unref(message);
    }
}

// A call passed on, waiting for the receiver's answer.
struct PassedCall
{
    DBusConnection *connection;
    DBusMessage *call;
};

} // namespace

ActionsBusGate::ActionsBusGate(const QString &receiver)
    : m_receiver(receiver.toUtf8())
{ }

ActionsBusGate::~ActionsBusGate()
{
    // The thread waits on the socket with no time-out, so that an idle
    // program never wakes: ending the socket wakes it, disconnected.
    int socket = -1;
    if (m_thread.joinable() && dbus_connection_get_socket(m_connection, &socket))
        ::shutdown(socket, SHUT_RDWR);
    if (m_thread.joinable())
        m_thread.join();
    if (m_connection) {
        dbus_connection_close(m_connection);
        dbus_connection_unref(m_connection);
    }
}

bool ActionsBusGate::start(const QString &serviceName)
{
    DBusError error;
    dbus_error_init(&error);
    m_connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    if (!m_connection) {
        qCWarning(lcActions) << "no session bus; the actions are not offered:" << error.message;
        dbus_error_free(&error);
        return false;
    }
    dbus_connection_set_exit_on_disconnect(m_connection, false);
    const int owner
        = dbus_bus_request_name(m_connection, serviceName.toUtf8().constData(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
    if (owner != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        qCWarning(lcActions) << "another program owns" << serviceName
                             << "on the session bus; the actions are not offered" << error.message;
        dbus_error_free(&error);
        return false;
    }
    dbus_connection_add_filter(m_connection, &filter, this, nullptr);
    m_thread = std::thread([this] { serve(); });
    return true;
}

void ActionsBusGate::serve()
{
    while (dbus_connection_read_write_dispatch(m_connection, -1)) { }
}

DBusHandlerResult ActionsBusGate::filter(DBusConnection *connection, DBusMessage *message, void *gate)
{
    if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL)
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    if (const std::optional<Refusal> refusal = refusalOf(message)) {
        // The error names the argument, never its text.
        const QByteArray text = "Parameter '" + argumentName(dbus_message_get_member(message), refusal->argument)
            + (refusal->isTooLong ? "' exceeds maximum length" : "' is of a type that no action takes");
        if (!dbus_message_get_no_reply(message))
            sendAndDrop(connection, dbus_message_new_error(message, DBUS_ERROR_INVALID_ARGS, text.constData()));
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    static_cast<ActionsBusGate *>(gate)->passOn(message);
    return DBUS_HANDLER_RESULT_HANDLED;
}

void ActionsBusGate::passOn(DBusMessage *call)
{
    DBusMessage *copy = dbus_message_copy(call);
    if (!copy || !dbus_message_set_destination(copy, m_receiver.constData())) {
        if (copy)
            dbus_message_unref(copy);
        sendAndDrop(m_connection, dbus_message_new_error(call, DBUS_ERROR_NO_MEMORY, nullptr));
        return;
    }
    if (dbus_message_get_no_reply(call)) {
        sendAndDrop(m_connection, copy);
        return;
    }
    // The caller's own time-out governs: the actions may wait for a script.
    DBusPendingCall *pending = nullptr;
    const bool sent = dbus_connection_send_with_reply(m_connection, copy, &pending, DBUS_TIMEOUT_INFINITE);
    dbus_message_unref(copy);
    if (!sent || !pending) {
        sendAndDrop(m_connection, dbus_message_new_error(call, DBUS_ERROR_DISCONNECTED, nullptr));
        return;
    }
    dbus_message_ref(call);
    dbus_pending_call_set_notify(pending, &relayAnswer, new PassedCall {m_connection, call}, [](void *passed) {
        dbus_message_unref(static_cast<PassedCall *>(passed)->call);
        delete static_cast<PassedCall *>(passed);
    });
    dbus_pending_call_unref(pending);
}

void ActionsBusGate::relayAnswer(DBusPendingCall *pending, void *passed)
{
    const auto *passedCall = static_cast<PassedCall *>(passed);
    DBusMessage *answer = dbus_pending_call_steal_reply(pending);
    if (!answer)
        return;
    // The receiver's answer, addressed to the caller as the answer to its call.
    DBusMessage *relayed = dbus_message_copy(answer);
    dbus_message_unref(answer);
    if (relayed
        && (!dbus_message_set_reply_serial(relayed, dbus_message_get_serial(passedCall->call))
            || !dbus_message_set_destination(relayed, dbus_message_get_sender(passedCall->call)))) {
        dbus_message_unref(relayed);
        relayed = nullptr;
    }
    sendAndDrop(passedCall->connection, relayed);
}
