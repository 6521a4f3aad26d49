// What the library file gets of each snippet: its last state with a valid
// abbreviation, which the store keeps while a snippet has none.

#include "storage/SnippetStore.h"

#include "storage/SnippetStoreLogging.h"

#include "base/Json.h"

namespace {

// A snippet in Recently Deleted expands nothing, so the abbreviation it lacks
// hides nothing: it is written as it is now under the last valid one, so
// that its deletion, and every edit before it, reaches the file instead of
// an older live state that a restart would bring back.
Snippet deletedUnderLastAbbreviation(Snippet deleted, const Snippet &lastValid)
{
    deleted.abbreviation = lastValid.abbreviation;
    return deleted;
}

} // namespace

QList<Snippet> SnippetStore::persistableSnippets()
{
    return persistableStates(m_snippets);
}

QList<Snippet> SnippetStore::persistableStates(const QList<Snippet> &snippets)
{
    const std::lock_guard guard(m_persistableLock);
    QSet<QUuid> present;
    present.reserve(snippets.size());
    for (const Snippet &snippet : snippets)
        present.insert(snippet.id);
    m_lastPersistableSnippets.removeIf([&](const auto &entry) { return !present.contains(entry.key()); });

    bool allWrittenAsTheyAre = true;
    for (const Snippet &snippet : snippets) {
        if (Snippet::isValidAbbreviation(snippet.abbreviation))
            m_lastPersistableSnippets.insert(snippet.id, snippet);
        else
            allWrittenAsTheyAre = false;
    }
    // The usual case shares the list instead of copying a large library.
    if (allWrittenAsTheyAre)
        return snippets;
    QList<Snippet> result;
    result.reserve(snippets.size());
    for (const Snippet &snippet : snippets) {
        if (std::optional<Snippet> state = persistableState(snippet))
            result.append(std::move(*state));
    }
    return result;
}

std::optional<Snippet> SnippetStore::persistableSnippet(const QUuid &id) const
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return std::nullopt;
    const std::lock_guard guard(m_persistableLock);
    return persistableState(m_snippets.at(index));
}

std::optional<Snippet> SnippetStore::persistableState(const Snippet &snippet) const
{
    if (Snippet::isValidAbbreviation(snippet.abbreviation))
        return snippet;
    const auto last = m_lastPersistableSnippets.constFind(snippet.id);
    if (last == m_lastPersistableSnippets.cend())
        return std::nullopt;
    return snippet.isDeleted() ? deletedUnderLastAbbreviation(snippet, *last) : *last;
}

QList<Snippet> SnippetStore::persistableSnippetsAtExit()
{
    QList<Snippet> written = persistableSnippets();
    const std::lock_guard guard(m_persistableLock);
    for (const Snippet &snippet : std::as_const(m_snippets)) {
        if (Snippet::isValidAbbreviation(snippet.abbreviation))
            continue;
        // Ids only: labels and contents are the user's text.
        const QByteArray id = JsonText::uuidText(snippet.id).toUtf8();
        const bool wasSaved = m_lastPersistableSnippets.contains(snippet.id);
        if (snippet.isDeleted()) {
            // One saved before is written as it is now (deleted), so only
            // a draft is lost: Recently Deleted cannot give it back later.
            if (!wasSaved)
                qCWarning(lcSnippetStore,
                    "Snippet %s in Recently Deleted has no abbreviation and was never saved: it is dropped",
                    id.constData());
        } else if (wasSaved) {
            qCWarning(lcSnippetStore,
                "Snippet %s has no abbreviation: its last state with one is saved, not its "
                "edits since",
                id.constData());
        } else {
            qCWarning(
                lcSnippetStore, "Snippet %s has no abbreviation and was never saved: it is dropped", id.constData());
        }
    }
    return written;
}
