#include "base/NotificationBus.h"

NotificationBus &NotificationBus::shared()
{
    static NotificationBus bus;
    return bus;
}

void NotificationBus::post(const QString &name, const QVariant &payload)
{
    emit posted(name, payload);
}
