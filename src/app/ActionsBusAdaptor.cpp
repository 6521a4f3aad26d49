#include "app/ActionsBusAdaptor.h"

#include "app/ActionsBusForwarder.h"
#include "app/ActionsBusReplies.h"
#include "app/ExternalInputLimits.h"
#include "app/VerbatixActions.h"
#include "base/FreedMemory.h"

#include <QDBusError>
#include <QUuid>

#include <chrono>
#include <optional>

namespace {

// Long enough for the bus threads to free a refused call's arguments after
// its answer, and for a burst of refusals to end before a single release.
constexpr std::chrono::milliseconds freedMemoryDelay {250};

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

ActionsBusAdaptor::ActionsBusAdaptor(ActionsBusForwarder &forwarder, QDBusConnection connection, QObject *parent)
    : QDBusAbstractAdaptor(parent)
    , m_forwarder(forwarder)
    , m_connection(std::move(connection))
    , m_freedMemoryRelease(this)
{
    m_freedMemoryRelease.setSingleShot(true);
    m_freedMemoryRelease.setInterval(freedMemoryDelay);
    connect(&m_freedMemoryRelease, &QTimer::timeout, [] { FreedMemory::returnToSystem(); });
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
    m_freedMemoryRelease.start();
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
    m_forwarder.forward(message,
        [message, id, abbreviation = presentText(abbreviation), pasteIntoActiveApp](VerbatixActions &actions) {
            return ActionsBusReplies::whenDone(message, actions.expandSnippet(id, abbreviation, pasteIntoActiveApp));
        });
    return {};
}

QVariantMap ActionsBusAdaptor::CreateSnippet(const QString &abbreviation, const QString &label, const QString &content,
    const QString &groupName, const QDBusMessage &message)
{
    if (refusedOversized(message,
            oversizedArgument(
                {{"abbreviation", abbreviation}, {"label", label}, {"content", content}, {"groupName", groupName}})))
        return {};
    m_forwarder.forward(message,
        [message, abbreviation, label, content, groupName = presentText(groupName)](VerbatixActions &actions) {
            return ActionsBusReplies::whenDone(message, actions.createSnippet(abbreviation, label, content, groupName));
        });
    return {};
}

QList<QVariantMap> ActionsBusAdaptor::SearchSnippets(const QString &query, int limit, const QDBusMessage &message)
{
    if (refusedOversized(message, oversizedArgument({{"query", query}})))
        return {};
    m_forwarder.forward(message, [message, query, limit](VerbatixActions &actions) {
        return ActionsBusReplies::whenDone(message, actions.searchSnippets(query, limit));
    });
    return {};
}

QString ActionsBusAdaptor::GetClipboardHistoryItem(int slot, const QDBusMessage &message)
{
    m_forwarder.forward(message, [message, slot](VerbatixActions &actions) {
        return ActionsBusReplies::whenDone(message, actions.clipboardHistoryItem(slot));
    });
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
    m_forwarder.forward(message, [message, parsed](VerbatixActions &actions) {
        return ActionsBusReplies::whenDone(message, actions.entityQuery().entitiesForIds(parsed));
    });
    return {};
}

QList<QVariantMap> ActionsBusAdaptor::EntitiesMatching(const QString &text, const QDBusMessage &message)
{
    if (refusedOversized(message, oversizedArgument({{"text", text}})))
        return {};
    m_forwarder.forward(message, [message, text](VerbatixActions &actions) {
        return ActionsBusReplies::whenDone(message, actions.entityQuery().entitiesMatching(text));
    });
    return {};
}

QList<QVariantMap> ActionsBusAdaptor::SuggestedEntities(const QDBusMessage &message)
{
    m_forwarder.forward(message, [message](VerbatixActions &actions) {
        return ActionsBusReplies::whenDone(message, actions.entityQuery().suggestedEntities());
    });
    return {};
}
