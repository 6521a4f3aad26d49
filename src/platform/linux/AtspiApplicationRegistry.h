#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QDBusArgument;
class QDBusMessage;

// The applications registered on the accessibility bus, by bus name, with
// their processes, kept from the registry's events over a connection of our
// own. Lives on the main thread.
class AtspiApplicationRegistry final : public QObject
{
    Q_OBJECT

public:
    explicit AtspiApplicationRegistry(QObject *parent = nullptr);

    // Connects to the accessibility bus and reads the applications already
    // registered, without waiting: they are known once the bus has answered.
    void startTracking();
    // The process of the application with that bus name; 0 while unknown.
    qint64 processOf(const QString &busName) const { return m_applications.value(busName); }
    QSet<qint64> processes() const;
    // Our own connection to the accessibility bus; none before tracking
    // started or when the bus could not be reached.
    const std::optional<QDBusConnection> &bus() const { return m_bus; }
    // An application told an event before the registry told of it: it is
    // on the bus already (GTK 4 announces its first window about a second
    // before it registers, and publishes the window's elements only then).
    void noteEventSender(const QString &busName, qint64 processId);
    // Asks the bus for the process of the application with that bus name,
    // without waiting (once connected, when tracking has just started);
    // `known` runs once it is noted.
    void askProcessOf(const QString &busName, std::function<void()> known);

Q_SIGNALS:
    // The set of registered processes changed.
    void processesChanged();
    // An application left the bus.
    void processLeft(qint64 processId);

private Q_SLOTS:
    void handleRegistryChange(const QDBusMessage &message);
    void handleNameOwnerChange(const QString &name, const QString &oldOwner, const QString &newOwner);

private:
    // None: the bus was not found.
    void trackOn(const std::optional<QDBusConnection> &bus);
    // By its unique name: the registry's events and its list of applications.
    void listenToRegistry(const QString &registryName);
    void addApplications(const QDBusArgument &list);
    void addApplication(const QString &busName, const QString &rootPath);
    void removeApplication(const QString &busName);

    std::optional<QDBusConnection> m_bus;
    QString m_registryName;
    // Questions for processes asked while the bus is being connected to.
    bool m_isConnecting = false;
    QList<std::pair<QString, std::function<void()>>> m_questionsBeforeBus;
    // Bus name -> process of every application registered on the bus.
    QHash<QString, qint64> m_applications;
};
