#include "app/VerbatixActions.h"

#include "app/ExternalExpansion.h"
#include "base/UnicodeText.h"
#include "macros/InlineParameterParser.h"
#include "storage/SnippetStore.h"

#include <QCoro/QCoroFuture>

VerbatixActions::VerbatixActions(Collaborators collaborators)
    : m_collaborators(std::move(collaborators))
    , m_entityQuery(m_collaborators.snippetStore)
{ }

QCoro::Task<BusActionResult<QString>> VerbatixActions::expandSnippet(
    std::optional<QUuid> snippetId, std::optional<QString> abbreviation, bool pasteIntoActiveApp)
{
    SnippetStore &store = m_collaborators.snippetStore;
    co_await store.hydrationTask();
    // Picked, not copied: a library of thousands of records would cost the
    // main thread more to copy than to search.
    const SnippetSelection candidates = store.searchSelection(QString());
    const auto firstCandidate = [&candidates](const auto &matches) -> std::optional<Snippet> {
        for (qsizetype index = 0; index < candidates.size(); ++index) {
            if (matches(candidates[index]))
                return candidates[index];
        }
        return std::nullopt;
    };

    // An entity whose snippet has gone since falls back to the abbreviation.
    std::optional<Snippet> snippet;
    QStringList arguments;
    if (snippetId)
        snippet = firstCandidate([&](const Snippet &s) { return s.id == *snippetId; });
    if (!snippet) {
        const QString typed = abbreviation ? UnicodeText::trimmedWhitespace(*abbreviation) : QString();
        if (typed.isEmpty())
            co_return BusActionError::snippetNotFound({});
        if (std::optional<InlineParameterParser::MatchedInlineSnippet> match
            = InlineParameterParser::findMatch(typed, candidates)) {
            snippet = std::move(match->snippet);
            arguments = std::move(match->invocation.arguments);
        } else {
            // Folded once: a long text asked for is not folded again for every snippet.
            const QString key = UnicodeText::caseFoldKey(typed);
            snippet = firstCandidate([&](const Snippet &s) { return UnicodeText::caseFoldKey(s.abbreviation) == key; });
            if (!snippet)
                co_return BusActionError::snippetNotFound(typed);
        }
    }
    if (!store.isActive(*snippet))
        co_return BusActionError::snippetNotExpandable(snippet->abbreviation);

    ExternalExpansion &expansion = m_collaborators.expansion;
    const QString text = co_await expansion.evaluate(std::move(*snippet), std::move(arguments), true);
    if (pasteIntoActiveApp)
        co_await expansion.deliver(text);
    co_return text;
}

QCoro::Task<BusActionResult<SnippetBusEntity>> VerbatixActions::createSnippet(
    QString abbreviation, QString label, QString content, std::optional<QString> groupName)
{
    const QString trimmedAbbreviation = UnicodeText::trimmedWhitespace(abbreviation);
    if (!Snippet::isValidAbbreviation(trimmedAbbreviation))
        co_return BusActionError::invalidAbbreviation();
    if (content.isEmpty())
        co_return BusActionError::emptyContent();
    SnippetStore &store = m_collaborators.snippetStore;
    co_await store.hydrationTask();

    const QDateTime now = m_collaborators.now();
    std::optional<QUuid> groupId;
    if (const QString name = groupName ? UnicodeText::trimmedWhitespace(*groupName) : QString(); !name.isEmpty()) {
        for (const SnippetGroup &group : store.groups()) {
            if (UnicodeText::equalCaseInsensitive(group.name, name)) {
                groupId = group.id;
                break;
            }
        }
        if (!groupId) {
            SnippetGroup group;
            group.id = QUuid::createUuid();
            group.name = name;
            group.sortOrder = store.groups().size();
            group.createdAt = now;
            group.modifiedAt = now;
            groupId = group.id;
            store.addGroup(std::move(group));
        }
    }

    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.abbreviation = trimmedAbbreviation;
    const QString trimmedLabel = UnicodeText::trimmedWhitespace(label);
    snippet.label = trimmedLabel.isEmpty() ? trimmedAbbreviation : trimmedLabel;
    snippet.content = std::move(content);
    snippet.groupId = groupId;
    snippet.createdAt = now;
    snippet.modifiedAt = now;
    const SnippetBusEntity entity = SnippetBusEntity::fromSnippet(snippet);
    store.addSnippet(std::move(snippet));
    // The answer tells the caller the snippet is kept: it goes once the
    // library file holding it is written, and says so when it could not be.
    // This save stands for the store's own, which would write the same.
    store.cancelPendingSave();
    co_await store.saveNow();
    if (const std::optional<SnippetStoreError> &error = store.lastError())
        co_return BusActionError::snippetNotSaved(error->description);
    co_return entity;
}

QCoro::Task<QList<SnippetBusEntity>> VerbatixActions::searchSnippets(QString query, int limit)
{
    SnippetStore &store = m_collaborators.snippetStore;
    co_await store.hydrationTask();
    co_return SnippetEntityQuery::entities(
        SnippetEntityQuery::searched(store, query), std::clamp(limit, minSearchLimit, maxSearchLimit));
}

QCoro::Task<BusActionResult<QString>> VerbatixActions::clipboardHistoryItem(int slot)
{
    if (slot < 1 || slot > clipboardSlots)
        co_return BusActionError::clipboardItemOutOfRange(slot);
    // The history as it stands; its file need not have loaded.
    const QStringList history = m_collaborators.clipboardHistory();
    if (history.size() >= slot)
        co_return history.at(slot - 1);
    if (slot == 1) {
        if (std::optional<QString> text = co_await m_collaborators.clipboardText())
            co_return *text;
    }
    co_return BusActionError::clipboardItemOutOfRange(slot);
}
