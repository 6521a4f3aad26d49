#pragma once

#include "model/Snippet.h"
#include "model/SnippetSelection.h"

#include "base/CaseInsensitiveCollator.h"

#include <QHashFunctions>
#include <QList>
#include <QUuid>

#include <unordered_map>
#include <vector>

// The order of Quick Search results. For a query: snippets whose abbreviation
// starts with it first, then those whose display title does, then by display
// title (case ignored, in the user's locale); ties keep library order.
// "Starts with" compares lower-cased, canonically composed text and whole
// characters, so "é" typed either way matches and "e" does not match the
// start of "é".
//
// The lower-cased fields and the titles' places in collation order are kept
// per snippet between searches, so a keystroke costs the comparisons only.
class QuickSearchRanking final
{
public:
    QuickSearchRanking();

    // Stable sort of `matches` for the query as typed.
    void rank(SnippetSelection &matches, const QString &query);
    // Stable sort by display title alone.
    void sortByTitle(SnippetSelection &snippets);

    // Whether `text` (lower-cased, composed) starts with `prefix` (the same)
    // on a character boundary.
    static bool startsWithWholeCharacters(const QString &text, const QString &prefix);
    static QString comparable(QStringView text);

private:
    // What the fields were computed from (the display title comes from the
    // label, the abbreviation or the content) and the results.
    struct Fields
    {
        QString abbreviation;
        QString label;
        QString content;
        QString comparableAbbreviation;
        QString comparableTitle;
        QByteArray titleKey;
        // The title's place among all cached titles, by titleKey.
        qsizetype titleOrder = 0;
        bool isComputed = false;
    };
    // For the snippet at `position` of the library the selection picks from.
    const Fields &fieldsOf(const Snippet &snippet, qsizetype position);
    // Renumbers the titles' places after any title changed.
    void updateTitleOrder();

    struct IdHash
    {
        size_t operator()(const QUuid &id) const { return qHash(id); }
    };

    CaseInsensitiveCollator m_collator;
    // Node-based, so that references stay valid while entries are added.
    std::unordered_map<QUuid, Fields, IdHash> m_fields;
    // The entry last used for each library position, tried before the
    // look-up by id: keystroke after keystroke ranks the same positions,
    // and hashing thousands of ids cost more than the rest of a ranking.
    struct PlaceEntry
    {
        QUuid id;
        Fields *fields = nullptr;
    };
    std::vector<PlaceEntry> m_byPosition;
    bool m_isTitleOrderStale = false;
};
