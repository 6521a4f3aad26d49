#pragma once

#include "base/IcuRegex.h"

#include <QHash>
#include <QList>
#include <QString>

#include <list>
#include <memory>

// The compiled regular expressions of the regular-expression snippets, kept
// by (pattern, case flag) with the least recently used dropped beyond 256.
//
// A pattern runs as "(?:" pattern ")$": wrapped without a group of its own,
// so that group 0 is the match and the pattern's own groups keep their
// numbers (back-references work). A pattern that does not compile is
// remembered as such, so that it is compiled and logged only once.
//
// Lives on the main thread; only compile() may run anywhere.
class RegexMatchCache final
{
public:
    struct Key
    {
        QString pattern; // the snippet's abbreviation, as stored
        bool caseInsensitive = false;

        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.pattern, key.caseInsensitive);
        }
    };

    // One compiled pattern and the matcher every search of it reuses; no
    // pattern when it does not compile.
    struct Entry
    {
        std::unique_ptr<const icu::RegexPattern> anchored;
        std::unique_ptr<icu::RegexMatcher> matcher;
    };
    using Compiled = std::shared_ptr<Entry>;

    static constexpr qsizetype capacity = 256;

    // Compiles without touching any cache.
    static Compiled compile(const Key &key);

    // The entry for the key, compiled on a miss and then the most recently
    // used; null when the pattern does not compile.
    Entry *entry(const Key &key);

    // Takes in what a warm-up compiled, unless a later warm-up started
    // (generation) or the key is cached already.
    void installPrewarmed(const QList<std::pair<Key, Compiled>> &compiled, qint64 generation);
    qint64 prewarmGeneration() const { return m_prewarmGeneration; }

    // Least recently used first.
    QList<Key> keys() const { return {m_order.cbegin(), m_order.cend()}; }

private:
    struct Slot
    {
        Compiled compiled;
        std::list<Key>::iterator position;
    };

    void insert(const Key &key, Compiled compiled);

    QHash<Key, Slot> m_entries;
    std::list<Key> m_order;
    qint64 m_prewarmGeneration = 0;
};
