#pragma once

#include "expansion/SnippetCacheTables.h"
#include "storage/SnippetStoreIndex.h"

#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <memory>
#include <mutex>
#include <optional>

class QThreadPool;

// Lookup tables over the library for the abbreviation detector, so that a
// keystroke costs a hash lookup instead of a scan. Keeps the keys and ids of
// the records filed, not the records: a lookup reads those it finds from the
// library (readRecordsFrom()), and leaves out any that the library no longer
// holds as filed; none before the library is wired in. Never writes to the
// library. The lookups run on the thread the library lives on.
//
// Locking: one plain mutex, lock(), guards everything. The lookups take it
// themselves and must not be called while holding it; add(), remove() and
// installIndexes() expect the caller to hold it (an update is remove then add
// in one holding). Whoever installs tables raises rebuildGeneration() in the
// same locked step, so a scheduled rebuild started earlier installs nothing.
//
// Changes filed while a scheduled rebuild is still building are noted and
// applied again on top of its tables when it installs them, so no add or
// remove is lost to a rebuild that started before it.
class SnippetCache final : public SnippetStoreIndex, public std::enable_shared_from_this<SnippetCache>
{
public:
    // Scheduled rebuilds run on `rebuildQueue`, which must run one task at a
    // time; by default the shared "com.verbatix.snippetcache.rebuild" queue.
    explicit SnippetCache(QThreadPool *rebuildQueue = nullptr);

    static SnippetCache &shared();

    std::mutex &lock() { return m_lock; }

    // --- Lookups (take the lock) ---
    QList<Snippet> exactMatches(const QString &typed);
    // Counts a hit when a bucket is found, else a miss.
    QList<Snippet> caseInsensitiveMatches(const QString &typed) override;
    // Both lookups of the typed candidate from `start` (a UTF-16 index into
    // the keys' text), under one taking of the lock; none where no key can
    // start and end as it does (SnippetCacheTables::TypedKeys::mayBeKeyIn()).
    // The case-insensitive one counts as caseInsensitiveMatches() does.
    struct CandidateMatches
    {
        QList<Snippet> exact;
        QList<Snippet> caseInsensitive;
    };
    CandidateMatches matchesOfKeys(const SnippetCacheTables::TypedKeys &keys, qsizetype start);
    // Snippets whose lower-cased abbreviation is longer than the lower-cased
    // text and begins with it, allowed in the application; no order.
    QList<Snippet> candidates(const QString &typedPrefix, const std::optional<QString> &bundleId);
    // Remembered while the application stays the same.
    QList<Snippet> regexSnippets(const std::optional<QString> &bundleId);
    // Whether any regular-expression snippet is filed, without the lock:
    // every key asks, and most libraries have none. A change being filed
    // meanwhile is seen by the next key, as any change is.
    bool hasRegexSnippets() const { return m_hasRegexSnippets.load(std::memory_order_relaxed); }
    int maxAbbreviationLength();
    // What the keys that typed text whose last UTF-16 unit is `lastTyped`
    // may find look like: `longest` is maxAbbreviationLength(), but 0 when
    // none can end it; mayHaveLength() tells the lengths, in characters, a
    // candidate may have to find one (SnippetCacheTables::keyLengthsEnding()),
    // and mayStartWith() the first characters (keyStartsEnding()).
    struct KeysEnding
    {
        int longest = 0;
        quint64 lengths = 0;
        SnippetCacheTables::KeyStarts starts {};

        bool mayHaveLength(qsizetype length) const { return (lengths & 1) || (length < 64 && (lengths >> length) & 1); }
        // A character of one ASCII unit starts the candidate's keys too, as
        // typed and lower-cased A to Z: nothing before it in the candidate,
        // and anything after it that composes with it or changes it is of
        // its character. Any other character may start a key.
        bool mayStartWith(QStringView character) const
        {
            if (character.size() != 1 || character.front().unicode() >= 128)
                return true;
            const char16_t unit = character.front().unicode();
            const char16_t lowercase = unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit;
            const auto has = [&](char16_t first) { return (starts[first / 64] >> (first % 64)) & 1; };
            return has(unit) || has(lowercase);
        }
        // The longest candidate that may find a key.
        qsizetype longestLength() const
        {
            return (lengths & 1) ? longest : std::min<qsizetype>(longest, std::bit_width(lengths >> 1));
        }
    };
    // Without the lock, as hasRegexSnippets().
    KeysEnding keysEndingIn(QChar lastTyped) const;
    qint64 hitCount();
    qint64 missCount();

    // --- Maintenance (caller holds the lock) ---
    void add(const Snippet &snippet);
    void remove(const Snippet &filed);
    void installIndexes(SnippetCacheTables tables);
    void invalidateRegexBucket();
    qint64 &rebuildGeneration() { return m_rebuildGeneration; }
    // A copy of the tables, for inspection.
    SnippetCacheTables tables() const { return m_tables; }

    // --- Rebuilds ---
    static SnippetCacheTables buildIndexes(const QList<Snippet> &snippets)
    {
        return SnippetCacheTables::build(snippets);
    }
    // The cache must be owned by a shared_ptr for the background work to
    // hold it weakly; a cache gone by then is left alone.
    void scheduleRebuild(const QList<Snippet> &snippets) override;

    // --- The store's view ---
    void readRecordsFrom(std::weak_ptr<const RecordLookup> records) override;
    void rebuildNow(const QList<Snippet> &snippets) override;
    void replace(const Snippet *filed, const Snippet *stored) override;

private:
    struct NotedChange
    {
        bool added;
        Snippet snippet;
    };

    // The lookups themselves; the caller holds the lock.
    QList<Snippet> exactBucket(const QString &key) const;
    QList<Snippet> caseInsensitiveBucket(const QString &key);
    void file(const Snippet &snippet);
    void unfile(const Snippet &filed);
    void installTables(SnippetCacheTables tables);
    void installScheduled(qint64 generation, SnippetCacheTables tables);
    // After every change of the tables, with the lock held.
    void publishKeysEnding();

    std::mutex m_lock;
    QThreadPool *m_rebuildQueue;
    std::weak_ptr<const RecordLookup> m_records;
    SnippetCacheTables m_tables;
    int m_maxAbbreviationLength = 0;
    QHash<int, qint64> m_abbreviationLengthCounts;
    qint64 m_rebuildGeneration = 0;
    // The memo of regexSnippets(): outer none = nothing remembered, inner
    // none = remembered for no application.
    std::optional<std::optional<QString>> m_lastBundleIdForRegex;
    QList<Snippet> m_cachedRegexBucket;
    std::atomic<bool> m_hasRegexSnippets = false;
    // What keysEndingIn() reads: the longest abbreviation, and the key
    // lengths and first units for each ASCII last unit
    // (SnippetCacheTables::keyLengthsEnding(), keyStartsEnding()).
    std::atomic<int> m_publishedLongest = 0;
    std::array<std::atomic<quint64>, 128> m_publishedKeyLengths {};
    std::array<std::array<std::atomic<quint64>, 2>, 128> m_publishedKeyStarts {};
    qint64 m_hits = 0;
    qint64 m_misses = 0;
    // True while a scheduled rebuild may still install its tables.
    bool m_rebuildPending = false;
    QList<NotedChange> m_notedChanges;
};
