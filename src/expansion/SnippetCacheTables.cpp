#include "expansion/SnippetCacheTables.h"

#include "base/UnicodeText.h"

#include <algorithm>

namespace {

bool newerFirst(const FiledSnippet &a, const FiledSnippet &b)
{
    return a.modifiedAt > b.modifiedAt;
}

// Before the first entry modified earlier, so equal dates keep filing order.
void insertByDate(QList<FiledSnippet> &bucket, const FiledSnippet &snippet)
{
    const auto at = std::find_if(
        bucket.begin(), bucket.end(), [&](const FiledSnippet &entry) { return entry.modifiedAt < snippet.modifiedAt; });
    bucket.insert(at, snippet);
}

template <typename Key> bool eraseFromBucket(QHash<Key, QList<FiledSnippet>> &table, const Key &key, const QUuid &id)
{
    const auto bucket = table.find(key);
    if (bucket == table.end())
        return false;
    const qsizetype removed = bucket->removeIf([&](const FiledSnippet &entry) { return entry.id == id; });
    if (bucket->isEmpty())
        table.erase(bucket);
    return removed > 0;
}

} // namespace

bool SnippetCacheTables::qualifies(const Snippet &snippet)
{
    return snippet.isEnabled && !snippet.isDeleted() && Snippet::isValidAbbreviation(snippet.abbreviation);
}

QString SnippetCacheTables::exactKey(QStringView abbreviation)
{
    return UnicodeText::canonicalKey(abbreviation);
}

QString SnippetCacheTables::lowercaseKey(QStringView abbreviation)
{
    return UnicodeText::canonicalKey(UnicodeText::toLower(abbreviation));
}

QString SnippetCacheTables::exactKey(const QString &abbreviation)
{
    const QString key = exactKey(QStringView(abbreviation));
    return key == abbreviation ? abbreviation : key;
}

QString SnippetCacheTables::lowercaseKey(const QString &abbreviation)
{
    const QString key = lowercaseKey(QStringView(abbreviation));
    return key == abbreviation ? abbreviation : key;
}

SnippetCacheTables::TypedKeys::TypedKeys(QStringView typed)
    : m_typed(typed)
    , m_isAscii(std::all_of(typed.begin(), typed.end(), [](QChar unit) { return unit.unicode() < 0x80; }))
{
    if (!m_isAscii)
        return;
    m_lowercase.reserve(typed.size());
    for (const QChar unit : typed)
        m_lowercase.append(unit >= u'A' && unit <= u'Z' ? unit.unicode() + (u'a' - u'A') : unit.unicode());
}

QString SnippetCacheTables::TypedKeys::exactKey(qsizetype start) const
{
    const QStringView candidate = m_typed.sliced(start);
    return m_isAscii ? QString::fromRawData(candidate.constData(), candidate.size())
                     : SnippetCacheTables::exactKey(candidate);
}

QString SnippetCacheTables::TypedKeys::lowercaseKey(qsizetype start) const
{
    return m_isAscii ? QString::fromRawData(
               reinterpret_cast<const QChar *>(m_lowercase.constData()) + start, m_lowercase.size() - start)
                     : SnippetCacheTables::lowercaseKey(m_typed.sliced(start));
}

bool SnippetCacheTables::TypedKeys::mayBeKeyIn(const SnippetCacheTables &tables, qsizetype start) const
{
    if (!m_isAscii || start >= m_typed.size())
        return true;
    const auto isBounds = [&](char16_t first, char16_t last) { return tables.asciiKeyBounds[first * 128 + last] > 0; };
    return isBounds(m_typed[start].unicode(), m_typed.back().unicode())
        || isBounds(m_lowercase[start], m_lowercase.back());
}

SnippetCacheTables SnippetCacheTables::build(const QList<Snippet> &snippets)
{
    SnippetCacheTables tables;
    for (const Snippet &snippet : snippets) {
        if (!qualifies(snippet))
            continue;
        const FiledSnippet filed {snippet.id, snippet.modifiedAt};
        if (snippet.matchType == AbbreviationMatchType::Regex) {
            tables.regexSnippets.append(filed);
        } else {
            tables.fileUnderKeys(snippet, false);
        }
        if (snippet.groupId)
            tables.groupCache[*snippet.groupId].append(filed);
    }
    for (QList<FiledSnippet> &bucket : tables.abbreviationCache)
        std::stable_sort(bucket.begin(), bucket.end(), newerFirst);
    for (QList<FiledSnippet> &bucket : tables.lowercaseCache)
        std::stable_sort(bucket.begin(), bucket.end(), newerFirst);
    return tables;
}

quint64 SnippetCacheTables::keyLengthsEnding(QChar lastTyped) const
{
    const char16_t unit = lastTyped.unicode();
    if (unit >= asciiKeyLengths.size())
        return 1;
    const char16_t lowercase = unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit;
    return asciiKeyLengths[unit] | asciiKeyLengths[lowercase];
}

SnippetCacheTables::KeyStarts SnippetCacheTables::keyStartsEnding(QChar lastTyped) const
{
    const char16_t unit = lastTyped.unicode();
    if (unit >= asciiKeyStarts.size())
        return {~quint64(0), ~quint64(0)};
    const char16_t lowercase = unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit;
    return {
        asciiKeyStarts[unit][0] | asciiKeyStarts[lowercase][0], asciiKeyStarts[unit][1] | asciiKeyStarts[lowercase][1]};
}

void SnippetCacheTables::fileUnderKeys(const Snippet &snippet, bool inDateOrder)
{
    const FiledSnippet filed {snippet.id, snippet.modifiedAt};
    const std::pair<QHash<QString, QList<FiledSnippet>> *, QString> keys[]
        = {{&abbreviationCache, exactKey(snippet.abbreviation)}, {&lowercaseCache, lowercaseKey(snippet.abbreviation)}};
    for (const auto &[table, key] : keys) {
        QList<FiledSnippet> &bucket = (*table)[key];
        if (inDateOrder)
            insertByDate(bucket, filed);
        else
            bucket.append(filed);
        countBounds(key, 1);
    }
}

void SnippetCacheTables::countBounds(const QString &key, qsizetype change)
{
    if (key.isEmpty() || key.back().unicode() >= asciiKeyLengths.size())
        return;
    const char16_t last = key.back().unicode();
    if (const char16_t first = key.front().unicode(); first < asciiKeyLengths.size()) {
        const qint32 bounds = asciiKeyBounds[first * 128 + last] += qint32(change);
        const quint64 bit = quint64(1) << (first % 64);
        if (bounds > 0)
            asciiKeyStarts[last][first / 64] |= bit;
        else
            asciiKeyStarts[last][first / 64] &= ~bit;
    }
    const bool isAscii = std::all_of(key.cbegin(), key.cend(), [](QChar unit) { return unit.unicode() < 0x80; });
    const qsizetype length = isAscii && key.size() < 64 ? key.size() : 0;
    qint32 &count = asciiKeyLengthCounts[last][length];
    count += qint32(change);
    if (count > 0)
        asciiKeyLengths[last] |= quint64(1) << length;
    else
        asciiKeyLengths[last] &= ~(quint64(1) << length);
}

void SnippetCacheTables::insert(const Snippet &snippet)
{
    const FiledSnippet filed {snippet.id, snippet.modifiedAt};
    if (snippet.matchType == AbbreviationMatchType::Regex) {
        regexSnippets.append(filed);
    } else {
        fileUnderKeys(snippet, true);
    }
    if (snippet.groupId)
        groupCache[*snippet.groupId].append(filed);
}

bool SnippetCacheTables::erase(const Snippet &filed)
{
    bool leftExact = false;
    if (filed.matchType == AbbreviationMatchType::Regex) {
        regexSnippets.removeIf([&](const FiledSnippet &entry) { return entry.id == filed.id; });
    } else {
        const QString exact = exactKey(filed.abbreviation);
        const QString lowercase = lowercaseKey(filed.abbreviation);
        leftExact = eraseFromBucket(abbreviationCache, exact, filed.id);
        if (leftExact)
            countBounds(exact, -1);
        if (eraseFromBucket(lowercaseCache, lowercase, filed.id))
            countBounds(lowercase, -1);
    }
    if (filed.groupId)
        eraseFromBucket(groupCache, *filed.groupId, filed.id);
    return leftExact;
}

bool passesAppFilter(const Snippet &snippet, const std::optional<QString> &bundleId)
{
    const auto listed = [&] {
        return std::any_of(snippet.filteredApps.cbegin(), snippet.filteredApps.cend(),
            [&](const AppIdentifier &app) { return app.bundleId == *bundleId; });
    };
    switch (snippet.appFilterMode) {
    case AppFilterMode::All:
        return true;
    case AppFilterMode::Whitelist:
        return bundleId && listed();
    case AppFilterMode::Blacklist:
        return !bundleId || !listed();
    }
    return true;
}
