// The read-only questions the rest of the program asks the library.

#include "storage/SnippetStore.h"

#include "storage/SnippetStoreIndex.h"

#include "base/Graphemes.h"
#include "base/UnicodeText.h"

#include <algorithm>

namespace {

constexpr qsizetype usedListLimit = 20;

// Newest first; an absent date counts as the earliest one.
QList<Snippet> sortedNewestFirst(QList<Snippet> snippets, std::optional<QDateTime> Snippet::*date)
{
    std::stable_sort(snippets.begin(), snippets.end(), [date](const Snippet &a, const Snippet &b) {
        return (a.*date).value_or(QDateTime()) > (b.*date).value_or(QDateTime());
    });
    return snippets;
}

// The positions of the first `usedListLimit` live snippets that `counts`
// takes, ordered by `before` and library order among equals.
template <typename Counts, typename Before>
QList<qsizetype> firstOfUsed(const QList<Snippet> &snippets, Counts counts, Before before)
{
    QList<qsizetype> used;
    for (qsizetype index = 0; index < snippets.size(); ++index) {
        if (!snippets[index].isDeleted() && counts(snippets[index]))
            used.append(index);
    }
    const auto shown = used.begin() + std::min(used.size(), usedListLimit);
    std::partial_sort(used.begin(), shown, used.end(), [&](qsizetype a, qsizetype b) {
        if (before(snippets[a], snippets[b]))
            return true;
        return !before(snippets[b], snippets[a]) && a < b;
    });
    used.resize(shown - used.begin());
    return used;
}

} // namespace

QList<Snippet> SnippetStore::activeSnippets() const
{
    return searchSelection(QString()).toList();
}

QList<Snippet> SnippetStore::search(const QString &query) const
{
    return searchSelection(query).toList();
}

SnippetSelection SnippetStore::searchSelection(const QString &query) const
{
    return SnippetSelection(m_snippets, m_textSearch.find(query, m_snippets));
}

SnippetSelection SnippetStore::recentlyUsedSelection() const
{
    return SnippetSelection(m_snippets,
        firstOfUsed(
            m_snippets, [](const Snippet &snippet) { return snippet.lastUsedAt.has_value(); },
            [](const Snippet &a, const Snippet &b) { return *a.lastUsedAt > *b.lastUsedAt; }));
}

QList<Snippet> SnippetStore::recentlyUsedSnippets() const
{
    return recentlyUsedSelection().toList();
}

QList<Snippet> SnippetStore::mostUsedSnippets() const
{
    const QList<qsizetype> used = firstOfUsed(
        m_snippets, [](const Snippet &snippet) { return snippet.useCount >= 1; },
        [](const Snippet &a, const Snippet &b) { return a.useCount > b.useCount; });
    return SnippetSelection(m_snippets, used).toList();
}

QList<Snippet> SnippetStore::recentlyDeletedSnippets() const
{
    QList<Snippet> deleted;
    for (const Snippet &snippet : m_snippets) {
        if (snippet.isDeleted())
            deleted.append(snippet);
    }
    return sortedNewestFirst(std::move(deleted), &Snippet::deletedAt);
}

std::optional<Snippet> SnippetStore::enabledSnippet(const QString &abbreviation) const
{
    for (const Snippet &snippet : m_snippets) {
        if (!snippet.isDeleted() && snippet.isEnabled
            && UnicodeText::canonicallyEqual(snippet.abbreviation, abbreviation))
            return snippet;
    }
    return std::nullopt;
}

std::optional<Snippet> SnippetStore::snippet(const QUuid &id) const
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return std::nullopt;
    return m_snippets.at(index);
}

std::optional<Snippet> SnippetStore::snippet(const SnippetHotkey &hotkey, const std::optional<QUuid> &excluding) const
{
    for (const Snippet &snippet : m_snippets) {
        if (!snippet.isDeleted() && snippet.id != excluding && snippet.hotkey == hotkey)
            return snippet;
    }
    return std::nullopt;
}

// The snippets of one abbreviation are chained by position first, so that
// only those that share it are copied into groups.
QHash<QString, QList<Snippet>> SnippetStore::duplicateAbbreviations() const
{
    struct Chain
    {
        QString key;
        qsizetype first;
        qsizetype last;
        qsizetype length;
    };
    QList<Chain> chains;
    QList<qsizetype> next(m_snippets.size(), -1);
    QHash<QString, qsizetype> chainNumbers;
    chainNumbers.reserve(m_snippets.size());
    for (qsizetype index = 0; index < m_snippets.size(); ++index) {
        // Snippets without a valid abbreviation share nothing: they are not saved yet.
        if (m_snippets[index].isDeleted() || !Snippet::isValidAbbreviation(m_snippets[index].abbreviation))
            continue;
        QString key = UnicodeText::toLower(m_snippets[index].abbreviation);
        // Numbered from one, so that a new key's zero tells it is new.
        qsizetype &number = chainNumbers[key];
        if (number == 0) {
            chains.append(Chain {std::move(key), index, index, 1});
            number = chains.size();
            continue;
        }
        Chain &chain = chains[number - 1];
        next[chain.last] = index;
        chain.last = index;
        ++chain.length;
    }
    QHash<QString, QList<Snippet>> shared;
    for (const Chain &chain : std::as_const(chains)) {
        if (chain.length < 2)
            continue;
        QList<Snippet> &snippets = shared[chain.key];
        snippets.reserve(chain.length);
        for (qsizetype index = chain.first; index >= 0; index = next[index])
            snippets.append(m_snippets[index]);
    }
    return shared;
}

SnippetUsageStatistics SnippetStore::usageStatistics() const
{
    SnippetUsageStatistics statistics;
    for (const Snippet &snippet : m_snippets) {
        // A snippet not saved yet (no valid abbreviation) is not counted.
        if (snippet.isDeleted() || !Snippet::isValidAbbreviation(snippet.abbreviation))
            continue;
        ++statistics.totalSnippets;
        if (snippet.useCount >= 1)
            ++statistics.usedSnippets;
        else
            ++statistics.unusedSnippets;
        statistics.totalExpansions += snippet.useCount;
        if (snippet.useCount != 0) {
            const qint64 saved = Graphemes::count(snippet.content) - Graphemes::count(snippet.abbreviation);
            statistics.keystrokesSaved += snippet.useCount * std::max<qint64>(0, saved);
        }
    }
    return statistics;
}

SnippetConflictCheckResult SnippetStore::checkAbbreviationConflict(
    const QString &abbreviation, const std::optional<QUuid> &excluding) const
{
    QList<Snippet> others = m_collaborators.index.caseInsensitiveMatches(abbreviation);
    if (excluding)
        others.removeIf([&](const Snippet &s) { return s.id == *excluding; });
    if (others.isEmpty())
        return {};
    const bool exact = std::any_of(others.cbegin(), others.cend(),
        [&](const Snippet &s) { return UnicodeText::canonicallyEqual(s.abbreviation, abbreviation); });
    using Kind = SnippetConflictCheckResult::Kind;
    return {exact ? Kind::ExactMatch : Kind::CaseInsensitiveMatch, others};
}

std::optional<QString> SnippetConflictCheckResult::message() const
{
    QStringList items;
    switch (kind) {
    case Kind::NoConflict:
        return std::nullopt;
    case Kind::ExactMatch:
        for (const Snippet &s : snippets)
            items << s.label;
        return QStringLiteral("This abbreviation is already used by: ") + items.join(QStringLiteral(", "));
    case Kind::CaseInsensitiveMatch:
        for (const Snippet &s : snippets)
            items << s.label + QStringLiteral(" (") + s.abbreviation + u')';
        return QStringLiteral("Similar abbreviation exists: ") + items.join(QStringLiteral(", "));
    }
    return std::nullopt;
}
