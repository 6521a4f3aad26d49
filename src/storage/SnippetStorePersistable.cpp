// What the library file gets of each snippet: its last state with a valid
// abbreviation, which the store keeps while a snippet has none.

#include "storage/SnippetStore.h"

#include "storage/SnippetStoreLogging.h"

#include "base/Json.h"

#include <algorithm>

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

// How many snapshot states a save settles per hold of the lock.
constexpr qsizetype snippetsPerLockHold = 4096;

} // namespace

QList<Snippet> SnippetStore::persistableSnippets()
{
    return persistableStates(m_snippets, ++m_snapshotsTaken);
}

QList<Snippet> SnippetStore::persistableStates(const QList<Snippet> &snippets, qint64 snapshot)
{
    bool allWrittenAsTheyAre = true;
    // A few thousand at a time: the main thread takes the lock at each change.
    for (qsizetype first = 0; first < snippets.size(); first += snippetsPerLockHold) {
        const std::lock_guard guard(m_persistableLock);
        const qsizetype end = std::min(first + snippetsPerLockHold, snippets.size());
        for (qsizetype index = first; index < end; ++index) {
            if (!settleTakenState(snippets.at(index), snapshot))
                allWrittenAsTheyAre = false;
        }
    }
    // The usual case shares the list instead of copying a large library.
    if (allWrittenAsTheyAre)
        return snippets;
    const std::lock_guard guard(m_persistableLock);
    QList<Snippet> result;
    result.reserve(snippets.size());
    for (const Snippet &snippet : snippets) {
        if (std::optional<Snippet> state = persistableState(snippet))
            result.append(std::move(*state));
    }
    return result;
}

bool SnippetStore::settleTakenState(const Snippet &snippet, qint64 snapshot)
{
    const bool valid = Snippet::isValidAbbreviation(snippet.abbreviation);
    // A snippet changed after the snapshot had its state kept apart by that
    // change; one unchanged since an earlier snapshot was settled by it.
    const auto change = m_changedUntilSnapshot.constFind(snippet.id);
    if (change == m_changedUntilSnapshot.cend() || *change > snapshot)
        return valid;
    m_changedUntilSnapshot.erase(change);
    if (valid)
        m_lastPersistableSnippets.remove(snippet.id);
    return valid;
}

void SnippetStore::noteChange(const Snippet &before)
{
    const std::lock_guard guard(m_persistableLock);
    qint64 &firstTaking = m_changedUntilSnapshot[before.id];
    // Not yet changed since the last snapshot: that snapshot took `before`.
    if (firstTaking <= m_snapshotsTaken && Snippet::isValidAbbreviation(before.abbreviation))
        m_lastPersistableSnippets.insert(before.id, before);
    firstTaking = m_snapshotsTaken + 1;
}

void SnippetStore::noteAdded(const QUuid &id)
{
    const std::lock_guard guard(m_persistableLock);
    m_changedUntilSnapshot.insert(id, m_snapshotsTaken + 1);
}

void SnippetStore::forgetPersistable(const QUuid &id)
{
    const std::lock_guard guard(m_persistableLock);
    m_lastPersistableSnippets.remove(id);
    m_changedUntilSnapshot.remove(id);
}

void SnippetStore::resetPersistable()
{
    const std::lock_guard guard(m_persistableLock);
    m_lastPersistableSnippets.clear();
    m_changedUntilSnapshot.clear();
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
