#pragma once

#include "platform/linux/AtspiBusNames.h"
#include "testsupport/TestTimeScale.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QScopeGuard>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <signal.h>

// The session's accessibility bus; empty when the launcher does not tell it.
inline QString accessibilityBusAddress()
{
    const QDBusMessage address = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        AtspiBus::launcherService, AtspiBus::launcherPath, AtspiBus::launcherService, QStringLiteral("GetAddress")));
    if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty())
        return {};
    return address.arguments().constFirst().toString();
}

// The daemon of the session's accessibility bus, which tells its own
// process; 0 when it cannot be reached.
inline qint64 accessibilityBusDaemon()
{
    const QString address = accessibilityBusAddress();
    if (address.isEmpty())
        return 0;
    const QString name = QStringLiteral("accessibility-bus-daemon");
    const auto disconnect = qScopeGuard([&] { QDBusConnection::disconnectFromBus(name); });
    const QDBusConnection bus = QDBusConnection::connectToBus(address, name);
    return bus.isConnected() ? qint64(bus.interface()->servicePid(QStringLiteral("org.freedesktop.DBus")).value()) : 0;
}

// Makes the call with the process stopped (the accessibility bus's daemon,
// the display's server), as one busy on a loaded desktop may be for a while.
// It goes on once the call has returned, or after a generous ceiling: a call
// that waited for it returns only then. True when it returned first.
inline bool returnsWhileStopped(qint64 process, const std::function<void()> &call)
{
    std::mutex lock;
    std::condition_variable changed;
    bool hasReturned = false;
    bool returnedFirst = false;
    if (::kill(pid_t(process), SIGSTOP) != 0)
        return false;
    std::thread resume([&] {
        std::unique_lock held(lock);
        returnedFirst = changed.wait_for(held, scaledCeiling(std::chrono::seconds(10)), [&] { return hasReturned; });
        ::kill(pid_t(process), SIGCONT);
    });
    call();
    {
        const std::lock_guard held(lock);
        hasReturned = true;
    }
    changed.notify_one();
    resume.join();
    return returnedFirst;
}
