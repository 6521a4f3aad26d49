#include "app/SnippetBusEntity.h"

#include "base/UnicodeText.h"
#include "storage/SnippetStore.h"

#include <QSet>

SnippetBusEntity SnippetBusEntity::fromSnippet(const Snippet &snippet)
{
    return {snippet.id, snippet.abbreviation, snippet.displayTitle(), snippet.content, rawValue(snippet.contentType),
        snippet.isEnabled};
}

SnippetEntityQuery::SnippetEntityQuery(SnippetStore &store)
    : m_store(store)
{ }

QList<SnippetBusEntity> SnippetEntityQuery::entities(const QList<Snippet> &snippets, qsizetype limit)
{
    QList<SnippetBusEntity> result;
    for (const Snippet &snippet : snippets.first(std::min(limit, snippets.size())))
        result.append(SnippetBusEntity::fromSnippet(snippet));
    return result;
}

QList<Snippet> SnippetEntityQuery::searched(const SnippetStore &store, const QString &query)
{
    const QString text = UnicodeText::trimmedWhitespace(query);
    return text.isEmpty() ? store.activeSnippets() : store.search(text);
}

QCoro::Task<QList<SnippetBusEntity>> SnippetEntityQuery::entitiesForIds(QList<QUuid> ids)
{
    co_await m_store.hydrationTask();
    const QSet<QUuid> wanted(ids.cbegin(), ids.cend());
    QList<Snippet> found;
    for (const Snippet &snippet : m_store.activeSnippets()) {
        if (wanted.contains(snippet.id))
            found.append(snippet);
    }
    co_return entities(found, found.size());
}

QCoro::Task<QList<SnippetBusEntity>> SnippetEntityQuery::entitiesMatching(QString text)
{
    co_await m_store.hydrationTask();
    co_return entities(searched(m_store, text), maxMatchingEntities);
}

QCoro::Task<QList<SnippetBusEntity>> SnippetEntityQuery::suggestedEntities()
{
    co_await m_store.hydrationTask();
    const QList<Snippet> recent = m_store.recentlyUsedSnippets();
    co_return entities(recent.isEmpty() ? m_store.activeSnippets() : recent, maxSuggestedEntities);
}
