#pragma once

#include "app/BusActionError.h"
#include "app/SnippetBusEntity.h"

#include <QDBusMessage>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

// The bus form of the actions' answers: an entity travels as a{sv} with its
// six fields, a list of them as aa{sv}; a failure is the error
// "com.corvenhale.Verbatix.Error.<case>" with the sentence to show.
namespace ActionsBusReplies {

inline const QString errorPrefix = QStringLiteral("com.corvenhale.Verbatix.Error.");

// The reply to `request` once the action's result is there.
QCoro::Task<QDBusMessage> whenDone(QDBusMessage request, QCoro::Task<BusActionResult<QString>> result);
QCoro::Task<QDBusMessage> whenDone(QDBusMessage request, QCoro::Task<BusActionResult<SnippetBusEntity>> result);
QCoro::Task<QDBusMessage> whenDone(QDBusMessage request, QCoro::Task<QList<SnippetBusEntity>> result);

} // namespace ActionsBusReplies
