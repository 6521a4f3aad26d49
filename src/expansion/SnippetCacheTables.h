#pragma once

#include "model/Snippet.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVarLengthArray>

#include <array>

// What a table keeps of a record: its id, by which the record is read from
// the library when a lookup finds it, and its date, by which buckets are
// ordered. A record is several hundred bytes: a large library would
// otherwise be held twice.
struct FiledSnippet
{
    QUuid id;
    QDateTime modifiedAt;
};

// The lookup tables of the snippet cache. Keys are canonical (NFC) forms so
// that canonically equal abbreviations meet in one bucket; lengths are
// counted in user-perceived characters.
struct SnippetCacheTables
{
    // One bit for each ASCII unit.
    using KeyStarts = std::array<quint64, 2>;

    // Abbreviation as stored -> fixed-abbreviation snippets, newest modifiedAt first.
    QHash<QString, QList<FiledSnippet>> abbreviationCache;
    // Lower-cased abbreviation -> the same snippets, for case-insensitive matching.
    QHash<QString, QList<FiledSnippet>> lowercaseCache;
    // Group id -> the indexed snippets of that group (direct members), library order.
    QHash<QUuid, QList<FiledSnippet>> groupCache;
    // Regular-expression snippets, library order.
    QList<FiledSnippet> regexSnippets;
    // How many keys of both caches start and end in each pair of ASCII units
    // (first * 128 + last), one per filed entry: a typed candidate that is
    // all ASCII equals a key only where its own pair has one.
    std::array<qint32, 128 * 128> asciiKeyBounds {};
    // Which lengths the keys of both caches that end in each ASCII unit
    // have: bit n for an all-ASCII key of n units (n < 64), bit 0 for any
    // other key, which may equal a candidate of any length; none for most
    // units typed, which end no abbreviation. Kept with the count of filed
    // entries behind each bit.
    std::array<quint64, 128> asciiKeyLengths {};
    std::array<std::array<qint32, 64>, 128> asciiKeyLengthCounts {};
    // Which ASCII units the keys ending in each ASCII unit start with, bit
    // by bit (a bit while its pair in asciiKeyBounds counts any).
    std::array<KeyStarts, 128> asciiKeyStarts {};

    // Only enabled, live snippets with a valid abbreviation are indexed; the
    // state of their groups is the detector's concern.
    static bool qualifies(const Snippet &snippet);
    static QString exactKey(QStringView abbreviation);
    static QString lowercaseKey(QStringView abbreviation);
    // The same, sharing the abbreviation's text where it is its own key, as
    // most are: a key is kept for every record of the library.
    static QString exactKey(const QString &abbreviation);
    static QString lowercaseKey(const QString &abbreviation);

    // Pure: needs no lock and runs on any thread.
    static SnippetCacheTables build(const QList<Snippet> &snippets);

    // The lengths, in characters, of the typed candidates whose last UTF-16
    // unit is `lastTyped` that may find a key in either cache, in
    // asciiKeyLengths' bits; none when no candidate can. An ASCII unit ends
    // the candidate's keys too, as typed and lower-cased A to Z (no other
    // character composes with it or changes its case by context), so the
    // keys ending in it and its lower case tell; for any other unit any
    // length may (bit 0). An all-ASCII key of n units equals only candidates
    // of n characters: a character becomes at most one ASCII unit in either
    // key (the Kelvin sign becomes "K"), and no key holds the CR of a CR LF.
    quint64 keyLengthsEnding(QChar lastTyped) const;
    // The ASCII units the keys ending as such a candidate may start with,
    // as stored or lower-cased; every unit for any other last unit.
    KeyStarts keyStartsEnding(QChar lastTyped) const;

    // The keys of the candidates that one keystroke looks up, which all end
    // where the typed text ends: the text is normalised once, not once per
    // candidate. ASCII is its own canonical form and lower-cases letter by
    // letter, A to Z only, so there each candidate's keys are slices of the
    // whole text's, made without a copy or a call into ICU; other text is
    // normalised candidate by candidate.
    class TypedKeys
    {
    public:
        // The text must outlive this and the keys it gives.
        explicit TypedKeys(QStringView typed);
        // The keys of the candidate from `start` (a UTF-16 index) to the end.
        QString exactKey(qsizetype start) const;
        QString lowercaseKey(qsizetype start) const;
        // Whether the candidate from `start` may equal a key of either cache:
        // an ASCII candidate only where a key starts and ends as it does, as
        // typed or lower-cased; any other may.
        bool mayBeKeyIn(const SnippetCacheTables &tables, qsizetype start) const;

    private:
        QStringView m_typed;
        bool m_isAscii;
        // Typed keys are a few characters: kept here, not on the heap.
        QVarLengthArray<char16_t, 32> m_lowercase;
    };

    // Files one qualifying snippet (a regular-expression one only in
    // regexSnippets and its group bucket).
    void insert(const Snippet &snippet);
    // Takes out every entry with the record's id from the buckets its
    // abbreviation, match type and group point to. Returns whether an entry
    // left abbreviationCache.
    bool erase(const Snippet &filed);

private:
    // Files a fixed-abbreviation snippet under both its keys, at the end of
    // each bucket (sorted later) or in its place by date.
    void fileUnderKeys(const Snippet &snippet, bool inDateOrder);
    // Counts the key's ASCII first and last units, and its length by its
    // ASCII last unit.
    void countBounds(const QString &key, qsizetype change);
};

// Whether a snippet's application filter lets it expand in the given
// application (none: no application is known).
bool passesAppFilter(const Snippet &snippet, const std::optional<QString> &bundleId);
