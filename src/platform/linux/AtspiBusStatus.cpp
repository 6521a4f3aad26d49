#include "platform/linux/AtspiBusStatus.h"

#include "platform/linux/AtspiBusNames.h"
#include "platform/linux/AtspiLogging.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace {

const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

QDBusMessage stateQuestion()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        AtspiBus::launcherService, AtspiBus::launcherPath, propertiesInterface, QStringLiteral("Get"));
    get << statusInterface << QStringLiteral("IsEnabled");
    return get;
}

} // namespace

AtspiBusStatus::AtspiBusStatus(QObject *parent)
    : QObject(parent)
{
    // The bus launcher announces changes of the session's accessibility.
    QDBusConnection::sessionBus().connect(AtspiBus::launcherService, AtspiBus::launcherPath, propertiesInterface,
        QStringLiteral("PropertiesChanged"), this, SLOT(handleStatusChange(QString, QVariantMap, QStringList)));
}

AtspiBusStatus::State AtspiBusStatus::stateOf(const QDBusMessage &reply)
{
    if (reply.type() == QDBusMessage::ErrorMessage
        && (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
            || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Disconnected")))
        return State::Missing;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return State::Disabled;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool() ? State::Enabled : State::Disabled;
}

AtspiBusStatus::State AtspiBusStatus::state()
{
    if (!m_state) {
        m_state = stateOf(QDBusConnection::sessionBus().call(stateQuestion(), QDBus::Block, AtspiBus::callTimeoutMs));
        return *m_state;
    }
    ask();
    return *m_state;
}

void AtspiBusStatus::ask()
{
    if (m_isAsked)
        return;
    m_isAsked = true;
    auto *watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(stateQuestion(), AtspiBus::callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_isAsked = false;
        learn(stateOf(watcher->reply()));
    });
}

void AtspiBusStatus::learn(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit changed();
}

void AtspiBusStatus::handleStatusChange(
    const QString &interface, const QVariantMap &changed, const QStringList &invalidated)
{
    Q_UNUSED(invalidated);
    if (interface != statusInterface)
        return;
    const auto enabled = changed.constFind(QStringLiteral("IsEnabled"));
    if (enabled == changed.cend()) {
        ask();
        return;
    }
    learn(enabled->toBool() ? State::Enabled : State::Disabled);
}

void AtspiBusStatus::enable()
{
    QDBusMessage set = QDBusMessage::createMethodCall(
        AtspiBus::launcherService, AtspiBus::launcherPath, propertiesInterface, QStringLiteral("Set"));
    set << statusInterface << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    auto *watcher
        = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(set, AtspiBus::callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (watcher->isError()) {
            qCWarning(lcAccessibility) << "cannot enable accessibility:" << watcher->error().message();
            ask();
            return;
        }
        learn(State::Enabled);
    });
}
