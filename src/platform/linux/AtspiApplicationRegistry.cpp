#include "platform/linux/AtspiApplicationRegistry.h"

#include "platform/linux/AtspiBusNames.h"
#include "platform/linux/AtspiLogging.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString registryService = QStringLiteral("org.a11y.atspi.Registry");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
// The bus's own daemon, which tells who owns a name; also its interface's name.
const QString busDaemon = QStringLiteral("org.freedesktop.DBus");
const QString busDaemonPath = QStringLiteral("/org/freedesktop/DBus");

QDBusMessage busDaemonCall(const QString &method, const QString &name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(busDaemon, busDaemonPath, busDaemon, method);
    call << name;
    return call;
}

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

// Nothing here waits on the main thread: a bus that is slow to answer, or
// stopped, holds only the news of the applications.
void AtspiApplicationRegistry::startTracking()
{
    m_isConnecting = true;
    const QDBusMessage question = QDBusMessage::createMethodCall(
        AtspiBus::launcherService, AtspiBus::launcherPath, AtspiBus::launcherService, QStringLiteral("GetAddress"));
    auto *address
        = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(question, AtspiBus::callTimeoutMs), this);
    connect(address, &QDBusPendingCallWatcher::finished, this, [this, address] {
        address->deleteLater();
        const QDBusPendingReply<QString> reply = *address;
        if (reply.isError()) {
            qCWarning(lcAccessibility) << "cannot find the accessibility bus";
            trackOn(std::nullopt);
            return;
        }
        // Connecting waits for the bus's greeting.
        auto *connecting = new QFutureWatcher<QDBusConnection>(this);
        connect(connecting, &QFutureWatcher<QDBusConnection>::finished, this, [this, connecting] {
            connecting->deleteLater();
            trackOn(connecting->result());
        });
        connecting->setFuture(QtConcurrent::run([address = reply.value()] {
            return QDBusConnection::connectToBus(address, QStringLiteral("com.verbatix.Verbatix.accessibility"));
        }));
    });
}

void AtspiApplicationRegistry::trackOn(const std::optional<QDBusConnection> &bus)
{
    m_isConnecting = false;
    const QList<std::pair<QString, std::function<void()>>> questions = std::exchange(m_questionsBeforeBus, {});
    if (!bus)
        return;
    if (!bus->isConnected()) {
        qCWarning(lcAccessibility) << "cannot connect to the accessibility bus";
        return;
    }
    m_bus = bus;
    for (const auto &[busName, known] : questions)
        askProcessOf(busName, known);
    m_bus->connect(busDaemon, busDaemonPath, busDaemon, QStringLiteral("NameOwnerChanged"), this,
        SLOT(handleNameOwnerChange(QString, QString, QString)));
    // Qt asks the bus, and waits, who owns a well-known name it is to listen
    // to: the registry is listened to by the name it answers on, asked here
    // without waiting, as long as the bus takes.
    auto *answer = new QDBusPendingCallWatcher(
        m_bus->asyncCall(busDaemonCall(QStringLiteral("GetNameOwner"), registryService)), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, answer] {
        answer->deleteLater();
        const QDBusPendingReply<QString> reply = *answer;
        if (reply.isError())
            qCWarning(lcAccessibility) << "cannot find the accessibility registry";
        else
            listenToRegistry(reply.value());
    });
}

// The registry's news from here on, then the applications it has already.
void AtspiApplicationRegistry::listenToRegistry(const QString &registryName)
{
    const QString event = QStringLiteral("ChildrenChanged");
    const QString eventInterface = QStringLiteral("org.a11y.atspi.Event.Object");
    if (!m_registryName.isEmpty())
        m_bus->disconnect(
            m_registryName, rootPath, eventInterface, event, this, SLOT(handleRegistryChange(QDBusMessage)));
    m_registryName = registryName;
    m_bus->connect(m_registryName, rootPath, eventInterface, event, this, SLOT(handleRegistryChange(QDBusMessage)));
    const QDBusMessage question
        = QDBusMessage::createMethodCall(m_registryName, rootPath, accessibleInterface, QStringLiteral("GetChildren"));
    auto *children = new QDBusPendingCallWatcher(m_bus->asyncCall(question, AtspiBus::callTimeoutMs), this);
    connect(children, &QDBusPendingCallWatcher::finished, this, [this, children] {
        children->deleteLater();
        const QDBusMessage reply = children->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            addApplications(reply.arguments().constFirst().value<QDBusArgument>());
    });
}

void AtspiApplicationRegistry::addApplications(const QDBusArgument &list)
{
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
    else if (name == registryService)
        listenToRegistry(newOwner);
}

void AtspiApplicationRegistry::askProcessOf(const QString &busName, std::function<void()> known)
{
    if (busName.isEmpty())
        return;
    if (!m_bus) {
        if (m_isConnecting)
            m_questionsBeforeBus.append({busName, std::move(known)});
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(
        m_bus->asyncCall(busDaemonCall(QStringLiteral("GetConnectionUnixProcessID"), busName), AtspiBus::callTimeoutMs),
        this);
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
