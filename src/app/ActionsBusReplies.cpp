#include "app/ActionsBusReplies.h"

#include <QUuid>
#include <QVariantMap>

namespace ActionsBusReplies {

namespace {

QVariantMap entityMap(const SnippetBusEntity &entity)
{
    return {
        {QStringLiteral("id"), entity.id.toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("abbreviation"), entity.abbreviation},
        {QStringLiteral("label"), entity.label},
        {QStringLiteral("content"), entity.content},
        {QStringLiteral("contentTypeRawValue"), entity.contentTypeRawValue},
        {QStringLiteral("isEnabled"), entity.isEnabled},
    };
}

QVariant busValue(const QString &text)
{
    return text;
}

QVariant busValue(const SnippetBusEntity &entity)
{
    return entityMap(entity);
}

QVariant busValue(const QList<SnippetBusEntity> &entities)
{
    QList<QVariantMap> maps;
    for (const SnippetBusEntity &entity : entities)
        maps.append(entityMap(entity));
    return QVariant::fromValue(maps);
}

template <typename T> QDBusMessage replyTo(const QDBusMessage &request, const BusActionResult<T> &result)
{
    if (const auto *error = std::get_if<BusActionError>(&result))
        return request.createErrorReply(errorPrefix + error->caseName(), error->description());
    return request.createReply(busValue(std::get<T>(result)));
}

} // namespace

QCoro::Task<QDBusMessage> whenDone(QDBusMessage request, QCoro::Task<BusActionResult<QString>> result)
{
    co_return replyTo(request, co_await std::move(result));
}

QCoro::Task<QDBusMessage> whenDone(QDBusMessage request, QCoro::Task<BusActionResult<SnippetBusEntity>> result)
{
    co_return replyTo(request, co_await std::move(result));
}

QCoro::Task<QDBusMessage> whenDone(QDBusMessage request, QCoro::Task<QList<SnippetBusEntity>> result)
{
    co_return request.createReply(busValue(co_await std::move(result)));
}

} // namespace ActionsBusReplies
