#include "app/ActionsBusAdaptor.h"

#include "app/ExternalInputLimits.h"
#include "app/VerbatixActions.h"
#include "base/FreedMemory.h"

#include <QDBusError>
#include <QUuid>

#include <optional>

namespace {

QVariantMap entityMap(const SnippetAppEntity &entity)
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

QVariant busValue(const SnippetAppEntity &entity)
{
    return entityMap(entity);
}

QVariant busValue(const QList<SnippetAppEntity> &entities)
{
    QList<QVariantMap> maps;
    for (const SnippetAppEntity &entity : entities)
        maps.append(entityMap(entity));
    return QVariant::fromValue(maps);
}

template <typename T> QDBusMessage replyTo(const QDBusMessage &request, const IntentResult<T> &result)
{
    if (const auto *error = std::get_if<VerbatixIntentError>(&result))
        return request.createErrorReply(ActionsBusAdaptor::errorPrefix + error->caseName(), error->description());
    return request.createReply(busValue(std::get<T>(result)));
}

template <typename T> QCoro::Task<QDBusMessage> replyWhenDone(QDBusMessage request, QCoro::Task<T> result)
{
    const T value = co_await std::move(result);
    if constexpr (std::is_same_v<T, IntentResult<QString>> || std::is_same_v<T, IntentResult<SnippetAppEntity>>)
        co_return replyTo(request, value);
    else
        co_return request.createReply(busValue(value));
}

QCoro::Task<> sendWhenReady(QDBusConnection connection, QCoro::Task<QDBusMessage> reply)
{
    const QDBusMessage message = co_await std::move(reply);
    connection.send(message);
}

std::optional<QUuid> parsedId(const QString &text)
{
    const QUuid id = QUuid::fromString(text);
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

std::optional<QString> presentText(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

struct NamedArgument
{
    const char *name;
    QStringView text;
};

// The name of the first argument longer than a link's parameter may be.
std::optional<QString> oversizedArgument(std::initializer_list<NamedArgument> arguments)
{
    for (const NamedArgument &argument : arguments) {
        if (ExternalInputLimits::exceedsMaxLength(argument.text))
            return QString::fromLatin1(argument.name);
    }
    return std::nullopt;
}

} // namespace

ActionsBusAdaptor::ActionsBusAdaptor(VerbatixActions &actions, QDBusConnection connection, QObject *parent)
    : QDBusAbstractAdaptor(parent)
    , m_actions(actions)
    , m_connection(std::move(connection))
{
    // The allocator keeps freed blocks as large as a refused text for reuse
    // (it raises its threshold for mapping them apart after the first), so a
    // burst of them would stay resident for the rest of the run.
    m_returnMemory.setSingleShot(true);
    m_returnMemory.setInterval(0);
    connect(&m_returnMemory, &QTimer::timeout, this, &FreedMemory::returnToSystem);
}

void ActionsBusAdaptor::replyLater(const QDBusMessage &request, QCoro::Task<QDBusMessage> reply)
{
    request.setDelayedReply(true);
    sendWhenReady(m_connection, std::move(reply));
}

void ActionsBusAdaptor::refuseId(const QDBusMessage &request)
{
    request.setDelayedReply(true);
    m_connection.send(request.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("A snippet id is a UUID.")));
}

bool ActionsBusAdaptor::refusedOversized(const QDBusMessage &request, std::optional<QString> argument)
{
    if (!argument)
        return false;
    // The error names the argument, never its text: that is what was too long.
    request.setDelayedReply(true);
    m_connection.send(request.createErrorReply(
        QDBusError::InvalidArgs, QStringLiteral("Parameter '%1' exceeds maximum length").arg(*argument)));
    m_returnMemory.start();
    return true;
}

QString ActionsBusAdaptor::ExpandSnippet(
    const QString &snippetId, const QString &abbreviation, bool pasteIntoActiveApp, const QDBusMessage &message)
{
    if (refusedOversized(message, oversizedArgument({{"snippetId", snippetId}, {"abbreviation", abbreviation}})))
        return {};
    std::optional<QUuid> id;
    if (!snippetId.isEmpty()) {
        id = parsedId(snippetId);
        if (!id) {
            refuseId(message);
            return {};
        }
    }
    QCoro::Task<IntentResult<QString>> result
        = m_actions.expandSnippet(id, presentText(abbreviation), pasteIntoActiveApp);
    replyLater(message, replyWhenDone(message, std::move(result)));
    return {};
}

QVariantMap ActionsBusAdaptor::CreateSnippet(const QString &abbreviation, const QString &label, const QString &content,
    const QString &groupName, const QDBusMessage &message)
{
    if (refusedOversized(message,
            oversizedArgument(
                {{"abbreviation", abbreviation}, {"label", label}, {"content", content}, {"groupName", groupName}})))
        return {};
    QCoro::Task<IntentResult<SnippetAppEntity>> result
        = m_actions.createSnippet(abbreviation, label, content, presentText(groupName));
    replyLater(message, replyWhenDone(message, std::move(result)));
    return {};
}

QList<QVariantMap> ActionsBusAdaptor::SearchSnippets(const QString &query, int limit, const QDBusMessage &message)
{
    if (refusedOversized(message, oversizedArgument({{"query", query}})))
        return {};
    QCoro::Task<QList<SnippetAppEntity>> result = m_actions.searchSnippets(query, limit);
    replyLater(message, replyWhenDone(message, std::move(result)));
    return {};
}

QString ActionsBusAdaptor::GetClipboardHistoryItem(int slot, const QDBusMessage &message)
{
    QCoro::Task<IntentResult<QString>> result = m_actions.clipboardHistoryItem(slot);
    replyLater(message, replyWhenDone(message, std::move(result)));
    return {};
}

QList<QVariantMap> ActionsBusAdaptor::EntitiesForIds(const QStringList &ids, const QDBusMessage &message)
{
    // Counted in UTF-16 units, which a UUID has as many of as characters.
    qsizetype idsLength = 0;
    for (const QString &text : ids)
        idsLength += text.size();
    if (refusedOversized(message,
            idsLength > ExternalInputLimits::maxTextLength ? std::optional(QStringLiteral("ids")) : std::nullopt))
        return {};
    QList<QUuid> parsed;
    for (const QString &text : ids) {
        const std::optional<QUuid> id = parsedId(text);
        if (!id) {
            refuseId(message);
            return {};
        }
        parsed.append(*id);
    }
    QCoro::Task<QList<SnippetAppEntity>> result = m_actions.entityQuery().entitiesForIds(std::move(parsed));
    replyLater(message, replyWhenDone(message, std::move(result)));
    return {};
}

QList<QVariantMap> ActionsBusAdaptor::EntitiesMatching(const QString &text, const QDBusMessage &message)
{
    if (refusedOversized(message, oversizedArgument({{"text", text}})))
        return {};
    QCoro::Task<QList<SnippetAppEntity>> result = m_actions.entityQuery().entitiesMatching(text);
    replyLater(message, replyWhenDone(message, std::move(result)));
    return {};
}

QList<QVariantMap> ActionsBusAdaptor::SuggestedEntities(const QDBusMessage &message)
{
    QCoro::Task<QList<SnippetAppEntity>> result = m_actions.entityQuery().suggestedEntities();
    replyLater(message, replyWhenDone(message, std::move(result)));
    return {};
}
