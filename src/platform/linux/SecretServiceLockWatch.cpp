#include "platform/linux/SecretServiceLockWatch.h"

#include <QDBusConnection>
#include <QDBusMessage>

SecretServiceLockWatch::SecretServiceLockWatch(std::function<void()> changed, QObject *parent)
    : QObject(parent)
    , m_changed(std::move(changed))
{
    QDBusConnection::sessionBus().connect(QStringLiteral("org.freedesktop.secrets"),
        QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
        QStringLiteral("CollectionChanged"), this, SLOT(collectionChanged(QDBusMessage)));
}

void SecretServiceLockWatch::collectionChanged(const QDBusMessage &)
{
    m_changed();
}
