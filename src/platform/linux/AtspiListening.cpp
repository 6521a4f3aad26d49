#include "platform/linux/AtspiListening.h"

#include "base/HandlerList.h"
#include "platform/linux/AtspiLogging.h"
#include "platform/linux/AtspiMainContext.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>
#include <vector>

// GLib names a struct member as Qt's keyword: AT-SPI comes after Qt.
#include "platform/linux/AtspiLookUp.h"

namespace {

enum class Phase { idle, starting, listening };

struct Waiter
{
    QPointer<QObject> context;
    std::function<void(bool)> ended;
};

struct State
{
    Phase phase = Phase::idle;
    std::vector<Waiter> waiters;
    // A receiver may go while another handles an event, or while it does.
    HandlerList<const void *, std::function<void(const AtspiEvent &)>> receivers;
};

State &state()
{
    static State state;
    return state;
}

// A call that the bus never answers keeps its thread, which must not hold up
// the program's exit: a pool of the application would be waited for there.
QThreadPool &startingThread()
{
    static QThreadPool *const pool = new QThreadPool;
    return *pool;
}

DBusHandlerResult dropWhileStarting(DBusConnection *, DBusMessage *, void *)
{
    return DBUS_HANDLER_RESULT_HANDLED;
}

void relay(AtspiEvent *event, void *)
{
    state().receivers.callEach([event](const auto &receive) { receive(*event); });
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

struct Started
{
    // None when the bus could not be reached.
    DBusConnection *bus = nullptr;
    bool isListening = false;
};

// On the starting thread, while the main thread makes no libatspi call.
Started listenOnItsThread()
{
    Started started;
    // The bus's address, the connection and its greeting.
    started.bus = atspi_get_a11y_bus();
    if (!started.bus) {
        qCWarning(lcAccessibility) << "cannot reach the accessibility bus";
        return started;
    }
    // Before libatspi's own filter, which would hand events to the listener
    // on whichever thread reads them.
    dbus_connection_add_filter(started.bus, dropWhileStarting, nullptr, nullptr);
    // Connected already, it only sends.
    atspi_init();
    atspi_set_timeout(atspiElementCallTimeoutMs, atspiElementCallTimeoutMs);
    static AtspiEventListener *const listener = atspi_event_listener_new(relay, nullptr, nullptr);
    GError *error = nullptr;
    if (!atspi_event_listener_register(listener, AtspiListening::focusEvent, &error)) {
        qCWarning(lcAccessibility) << "cannot listen to focus changes:" << (error ? error->message : "");
        g_clear_error(&error);
        return started;
    }
    if (!atspi_event_listener_register(listener, AtspiListening::activationEvent, &error)) {
        qCWarning(lcAccessibility) << "cannot listen to window activations:" << (error ? error->message : "");
        g_clear_error(&error);
    }
    started.isListening = true;
    return started;
}

void finish(const Started &started)
{
    State &current = state();
    if (started.bus)
        dbus_connection_remove_filter(started.bus, dropWhileStarting, nullptr);
    if (started.isListening)
        moveAtspiToItsOwnContext();
    current.phase = started.isListening ? Phase::listening : Phase::idle;
    qCDebug(lcAccessibility) << "listening to the accessibility bus:" << started.isListening;
    const std::vector<Waiter> waiters = std::exchange(current.waiters, {});
    for (const Waiter &waiter : waiters) {
        if (waiter.context)
            waiter.ended(started.isListening);
    }
}

} // namespace

void AtspiListening::start(QObject *context, std::function<void(bool isListening)> ended)
{
    State &current = state();
    if (current.phase == Phase::listening) {
        ended(true);
        return;
    }
    current.waiters.push_back({context, std::move(ended)});
    if (current.phase == Phase::starting)
        return;
    current.phase = Phase::starting;
    auto *watcher = new QFutureWatcher<Started>(QCoreApplication::instance());
    QObject::connect(watcher, &QFutureWatcher<Started>::finished, watcher, [watcher] {
        watcher->deleteLater();
        finish(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&startingThread(), listenOnItsThread));
}

void AtspiListening::addReceiver(const void *owner, std::function<void(const AtspiEvent &)> receiver)
{
    state().receivers.add(owner, std::move(receiver));
}

void AtspiListening::removeReceiver(const void *owner)
{
    state().receivers.end(owner);
}
