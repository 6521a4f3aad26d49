#include "platform/linux/AtspiApplicationRegistry.h"

#include "platform/linux/AtspiBusNames.h"
#include "platform/linux/AtspiLogging.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString registryService = QStringLiteral("org.a11y.atspi.Registry");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");

} // namespace

AtspiApplicationRegistry::AtspiApplicationRegistry(QObject *parent)
    : QObject(parent)
{ }

QSet<qint64> AtspiApplicationRegistry::processes() const
{
    QSet<qint64> processes;
    for (const qint64 processId : std::as_const(m_applications))
        processes.insert(processId);
    return processes;
}

void AtspiApplicationRegistry::noteEventSender(const QString &busName, qint64 processId)
{
    if (busName.isEmpty() || processId == 0 || m_applications.contains(busName))
        return;
    m_applications.insert(busName, processId);
    emit processesChanged();
}

void AtspiApplicationRegistry::startTracking()
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(
            AtspiBus::launcherService, AtspiBus::launcherPath, AtspiBus::launcherService, QStringLiteral("GetAddress")),
        QDBus::Block, AtspiBus::callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCWarning(lcAccessibility) << "cannot find the accessibility bus";
        return;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(
        reply.arguments().constFirst().toString(), QStringLiteral("com.verbatix.Verbatix.accessibility"));
    if (!bus.isConnected()) {
        qCWarning(lcAccessibility) << "cannot connect to the accessibility bus";
        return;
    }
    m_bus = bus;
    bus.connect(registryService, rootPath, QStringLiteral("org.a11y.atspi.Event.Object"),
        QStringLiteral("ChildrenChanged"), this, SLOT(handleRegistryChange(QDBusMessage)));
    bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
        SLOT(handleNameOwnerChange(QString, QString, QString)));
    const QDBusMessage children = bus.call(
        QDBusMessage::createMethodCall(registryService, rootPath, accessibleInterface, QStringLiteral("GetChildren")),
        QDBus::Block, AtspiBus::callTimeoutMs);
    if (children.type() != QDBusMessage::ReplyMessage || children.arguments().isEmpty())
        return;
    const QDBusArgument list = children.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString busName;
        QDBusObjectPath path;
        list.beginStructure();
        list >> busName >> path;
        list.endStructure();
        addApplication(busName, path.path());
    }
    list.endArray();
}

// The registry announces each application that registers ("add") or leaves
// ("remove") as a child of the desktop: (detail, index, 0, (bus name, path)).
void AtspiApplicationRegistry::handleRegistryChange(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 4)
        return;
    const QDBusArgument child = arguments.at(3).value<QDBusVariant>().variant().value<QDBusArgument>();
    QString busName;
    QDBusObjectPath path;
    child.beginStructure();
    child >> busName >> path;
    child.endStructure();
    const QString detail = arguments.at(0).toString();
    if (detail.startsWith(QLatin1String("add")))
        addApplication(busName, path.path());
    else if (detail.startsWith(QLatin1String("remove")))
        removeApplication(busName);
}

void AtspiApplicationRegistry::handleNameOwnerChange(
    const QString &name, const QString & /*oldOwner*/, const QString &newOwner)
{
    if (newOwner.isEmpty())
        removeApplication(name);
}

void AtspiApplicationRegistry::askProcessOf(const QString &busName, std::function<void()> known)
{
    if (busName.isEmpty() || !m_bus)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("GetConnectionUnixProcessID"));
    call << busName;
    auto *watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(call, AtspiBus::callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, busName, known = std::move(known)] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError() || reply.value() == 0)
            return;
        m_applications.insert(busName, qint64(reply.value()));
        emit processesChanged();
        known();
    });
}

void AtspiApplicationRegistry::addApplication(const QString &busName, const QString &rootPath)
{
    if (busName.isEmpty() || !m_bus)
        return;
    askProcessOf(busName, [] {});
    // Chromium and the applications built on it (Electron) publish nothing
    // but empty windows until an assistive technology reads an element's
    // attributes, as screen readers do; reading the application's own ones
    // is the least that does it, and other toolkits merely answer.
    if (!rootPath.isEmpty()) {
        m_bus->asyncCall(
            QDBusMessage::createMethodCall(busName, rootPath, accessibleInterface, QStringLiteral("GetAttributes")),
            AtspiBus::callTimeoutMs);
    }
}

void AtspiApplicationRegistry::removeApplication(const QString &busName)
{
    const qint64 processId = m_applications.take(busName);
    if (processId == 0)
        return;
    emit processesChanged();
    emit processLeft(processId);
}
