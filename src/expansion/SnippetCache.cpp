#include "expansion/SnippetCache.h"

#include "base/Graphemes.h"
#include "base/KeyPath.h"

#include <QThreadPool>

#include <algorithm>
#include <functional>

namespace {

QThreadPool &sharedRebuildQueue()
{
    static QThreadPool *queue = [] {
        auto *pool = new QThreadPool;
        pool->setObjectName(QStringLiteral("com.verbatix.snippetcache.rebuild"));
        pool->setMaxThreadCount(1); // serial: rebuilds finish in the order asked
        pool->setThreadPriority(QThread::HighPriority);
        return pool;
    }();
    return *queue;
}

int characterCount(const QString &abbreviation)
{
    return int(Graphemes::count(abbreviation));
}

// The records a bucket lists, in its order, as the library holds them now.
// One that has changed since it was filed, its new state not filed yet, is
// left out where it no longer qualifies or `stillFiled` no longer holds for
// it, as is one the library no longer holds.
template <typename StillFiled>
QList<Snippet> recordsOf(const std::weak_ptr<const SnippetStoreIndex::RecordLookup> &library,
    const QList<FiledSnippet> &bucket, StillFiled stillFiled)
{
    QList<Snippet> records;
    const auto lookup = library.lock();
    if (!lookup)
        return records;
    for (const FiledSnippet &filed : bucket) {
        const Snippet *record = (*lookup)(filed.id);
        if (record && SnippetCacheTables::qualifies(*record) && stillFiled(*record))
            records.append(*record);
    }
    return records;
}

bool isFixed(const Snippet &record)
{
    return record.matchType != AbbreviationMatchType::Regex;
}

bool isUnderLowercaseKey(const Snippet &record, const QString &key)
{
    return isFixed(record) && SnippetCacheTables::lowercaseKey(record.abbreviation) == key;
}

} // namespace

SnippetCache::SnippetCache(QThreadPool *rebuildQueue)
    : m_rebuildQueue(rebuildQueue ? rebuildQueue : &sharedRebuildQueue())
{ }

SnippetCache &SnippetCache::shared()
{
    static const std::shared_ptr<SnippetCache> cache = std::make_shared<SnippetCache>();
    return *cache;
}

QList<Snippet> SnippetCache::exactMatches(const QString &typed)
{
    const std::lock_guard guard(m_lock);
    return exactBucket(SnippetCacheTables::exactKey(typed));
}

QList<Snippet> SnippetCache::caseInsensitiveMatches(const QString &typed)
{
    const std::lock_guard guard(m_lock);
    return caseInsensitiveBucket(SnippetCacheTables::lowercaseKey(typed));
}

SnippetCache::CandidateMatches SnippetCache::matchesOfKeys(const SnippetCacheTables::TypedKeys &keys, qsizetype start)
{
    const std::lock_guard guard(m_lock);
    if (!keys.mayBeKeyIn(m_tables, start)) {
        ++m_misses;
        return {};
    }
    return {exactBucket(keys.exactKey(start)), caseInsensitiveBucket(keys.lowercaseKey(start))};
}

QList<Snippet> SnippetCache::exactBucket(const QString &key) const
{
    const auto bucket = m_tables.abbreviationCache.constFind(key);
    if (bucket == m_tables.abbreviationCache.cend())
        return {};
    return recordsOf(m_records, *bucket, [&](const Snippet &record) {
        return isFixed(record) && SnippetCacheTables::exactKey(record.abbreviation) == key;
    });
}

QList<Snippet> SnippetCache::caseInsensitiveBucket(const QString &key)
{
    const auto bucket = m_tables.lowercaseCache.constFind(key);
    if (bucket == m_tables.lowercaseCache.cend()) {
        ++m_misses;
        return {};
    }
    ++m_hits;
    return recordsOf(m_records, *bucket, [&](const Snippet &record) { return isUnderLowercaseKey(record, key); });
}

QList<Snippet> SnippetCache::candidates(const QString &typedPrefix, const std::optional<QString> &bundleId)
{
    if (typedPrefix.isEmpty())
        return {};
    const QString prefix = SnippetCacheTables::lowercaseKey(typedPrefix);
    const qsizetype prefixCharacters = Graphemes::count(prefix);
    QList<Snippet> found;
    const std::lock_guard guard(m_lock);
    for (auto bucket = m_tables.lowercaseCache.cbegin(); bucket != m_tables.lowercaseCache.cend(); ++bucket) {
        const QString &key = bucket.key();
        // Character-wise: the prefix must end on a character boundary of the key.
        if (key.size() <= prefix.size() || !key.startsWith(prefix)
            || Graphemes::indexOfOffset(key, prefixCharacters) != prefix.size())
            continue;
        const QList<Snippet> records = recordsOf(
            m_records, bucket.value(), [&](const Snippet &record) { return isUnderLowercaseKey(record, key); });
        for (const Snippet &snippet : records) {
            if (passesAppFilter(snippet, bundleId))
                found.append(snippet);
        }
    }
    return found;
}

QList<Snippet> SnippetCache::regexSnippets(const std::optional<QString> &bundleId)
{
    const std::lock_guard guard(m_lock);
    if (m_lastBundleIdForRegex && *m_lastBundleIdForRegex == bundleId)
        return m_cachedRegexBucket;
    m_lastBundleIdForRegex = bundleId;
    m_cachedRegexBucket = recordsOf(m_records, m_tables.regexSnippets, std::not_fn(isFixed));
    m_cachedRegexBucket.removeIf([&](const Snippet &snippet) { return !passesAppFilter(snippet, bundleId); });
    return m_cachedRegexBucket;
}

int SnippetCache::maxAbbreviationLength()
{
    const std::lock_guard guard(m_lock);
    return m_maxAbbreviationLength;
}

// Every key asks, and most libraries change seldom: read without the lock.
// A change being filed meanwhile is seen by the next key, as any change is.
VERBATIX_KEY_PATH SnippetCache::KeysEnding SnippetCache::keysEndingIn(QChar lastTyped) const
{
    const char16_t unit = lastTyped.unicode();
    const quint64 lengths
        = unit < m_publishedKeyLengths.size() ? m_publishedKeyLengths[unit].load(std::memory_order_relaxed) : 1;
    if (lengths == 0)
        return {};
    if (unit >= m_publishedKeyStarts.size())
        return {m_publishedLongest.load(std::memory_order_relaxed), lengths, {~quint64(0), ~quint64(0)}};
    const auto &starts = m_publishedKeyStarts[unit];
    return {m_publishedLongest.load(std::memory_order_relaxed), lengths,
        {starts[0].load(std::memory_order_relaxed), starts[1].load(std::memory_order_relaxed)}};
}

void SnippetCache::publishKeysEnding()
{
    m_publishedLongest.store(m_maxAbbreviationLength, std::memory_order_relaxed);
    for (char16_t unit = 0; unit < m_publishedKeyLengths.size(); ++unit) {
        m_publishedKeyLengths[unit].store(m_tables.keyLengthsEnding(QChar(unit)), std::memory_order_relaxed);
        const SnippetCacheTables::KeyStarts starts = m_tables.keyStartsEnding(QChar(unit));
        m_publishedKeyStarts[unit][0].store(starts[0], std::memory_order_relaxed);
        m_publishedKeyStarts[unit][1].store(starts[1], std::memory_order_relaxed);
    }
}

qint64 SnippetCache::hitCount()
{
    const std::lock_guard guard(m_lock);
    return m_hits;
}

qint64 SnippetCache::missCount()
{
    const std::lock_guard guard(m_lock);
    return m_misses;
}

void SnippetCache::add(const Snippet &snippet)
{
    if (m_rebuildPending)
        m_notedChanges.append({true, snippet});
    file(snippet);
}

void SnippetCache::remove(const Snippet &filed)
{
    if (m_rebuildPending)
        m_notedChanges.append({false, filed});
    unfile(filed);
}

void SnippetCache::file(const Snippet &snippet)
{
    if (!SnippetCacheTables::qualifies(snippet))
        return;
    m_tables.insert(snippet);
    if (snippet.matchType == AbbreviationMatchType::Regex) {
        invalidateRegexBucket();
        return;
    }
    const int length = characterCount(snippet.abbreviation);
    ++m_abbreviationLengthCounts[length];
    m_maxAbbreviationLength = std::max(m_maxAbbreviationLength, length);
    publishKeysEnding();
}

void SnippetCache::unfile(const Snippet &filed)
{
    const bool leftExact = m_tables.erase(filed);
    if (filed.matchType == AbbreviationMatchType::Regex) {
        invalidateRegexBucket();
        return;
    }
    const int length = characterCount(filed.abbreviation);
    if (leftExact) {
        const auto count = m_abbreviationLengthCounts.find(length);
        if (count != m_abbreviationLengthCounts.end() && --*count < 1)
            m_abbreviationLengthCounts.erase(count);
    }
    if (length == m_maxAbbreviationLength) {
        const QList<int> lengths = m_abbreviationLengthCounts.keys();
        m_maxAbbreviationLength = lengths.isEmpty() ? 0 : *std::max_element(lengths.cbegin(), lengths.cend());
    }
    publishKeysEnding();
}

void SnippetCache::installIndexes(SnippetCacheTables tables)
{
    // The caller installs tables of the whole current library, which already
    // hold every change noted for an older rebuild.
    m_rebuildPending = false;
    m_notedChanges.clear();
    installTables(std::move(tables));
}

void SnippetCache::installTables(SnippetCacheTables tables)
{
    m_tables = std::move(tables);
    m_abbreviationLengthCounts.clear();
    for (auto bucket = m_tables.abbreviationCache.cbegin(); bucket != m_tables.abbreviationCache.cend(); ++bucket)
        m_abbreviationLengthCounts[characterCount(bucket.key())] += bucket.value().size();
    const QList<int> lengths = m_abbreviationLengthCounts.keys();
    m_maxAbbreviationLength = lengths.isEmpty() ? 0 : *std::max_element(lengths.cbegin(), lengths.cend());
    invalidateRegexBucket();
    publishKeysEnding();
}

void SnippetCache::invalidateRegexBucket()
{
    m_hasRegexSnippets.store(!m_tables.regexSnippets.isEmpty(), std::memory_order_relaxed);
    m_lastBundleIdForRegex.reset();
    m_cachedRegexBucket.clear();
}

void SnippetCache::scheduleRebuild(const QList<Snippet> &snippets)
{
    qint64 generation = 0;
    {
        const std::lock_guard guard(m_lock);
        generation = ++m_rebuildGeneration;
        m_rebuildPending = true;
        m_notedChanges.clear(); // the given list already holds them
    }
    m_rebuildQueue->start([weakCache = weak_from_this(), snippets, generation] {
        SnippetCacheTables tables = SnippetCacheTables::build(snippets);
        if (const std::shared_ptr<SnippetCache> cache = weakCache.lock())
            cache->installScheduled(generation, std::move(tables));
    });
}

void SnippetCache::installScheduled(qint64 generation, SnippetCacheTables tables)
{
    const std::lock_guard guard(m_lock);
    if (generation != m_rebuildGeneration)
        return; // superseded by a later rebuild
    const QList<NotedChange> noted = std::exchange(m_notedChanges, {});
    m_rebuildPending = false;
    installTables(std::move(tables));
    for (const NotedChange &change : noted) {
        if (change.added)
            file(change.snippet);
        else
            unfile(change.snippet);
    }
}

void SnippetCache::readRecordsFrom(std::weak_ptr<const RecordLookup> records)
{
    const std::lock_guard guard(m_lock);
    m_records = std::move(records);
    invalidateRegexBucket();
}

void SnippetCache::rebuildNow(const QList<Snippet> &snippets)
{
    SnippetCacheTables tables = SnippetCacheTables::build(snippets);
    const std::lock_guard guard(m_lock);
    ++m_rebuildGeneration;
    installIndexes(std::move(tables));
}

void SnippetCache::replace(const Snippet *filed, const Snippet *stored)
{
    const std::lock_guard guard(m_lock);
    if (filed)
        remove(*filed);
    if (stored)
        add(*stored);
}
