#include "ui/panels/QuickSearchRanking.h"

#include "base/Graphemes.h"
#include "base/UnicodeText.h"

#include <algorithm>
#include <utility>

QuickSearchRanking::QuickSearchRanking() = default;

QString QuickSearchRanking::comparable(QStringView text)
{
    return UnicodeText::nfc(UnicodeText::toLower(text));
}

bool QuickSearchRanking::startsWithWholeCharacters(const QString &text, const QString &prefix)
{
    if (!text.startsWith(prefix))
        return false;
    if (prefix.size() == text.size() || prefix.isEmpty())
        return true;
    // Walks the clusters up to the prefix's end only: titles can be long.
    const qsizetype whole = Graphemes::offsetOfIndex(text, prefix.size());
    return Graphemes::indexOfOffset(text, whole) == prefix.size();
}

namespace {

// Puts the list in the order of the positions given (the snippet for place i
// is at positions[i]), following each cycle of the permutation through one
// spare: a second list of ten thousand snippets would cost more in fresh
// memory pages than the sort itself.
void reorder(QList<Snippet> &snippets, std::vector<qsizetype> positions)
{
    Snippet *places = snippets.data();
    for (qsizetype start = 0; start < qsizetype(positions.size()); ++start) {
        if (positions[size_t(start)] == start)
            continue;
        Snippet spare = std::move(places[start]);
        qsizetype place = start;
        for (;;) {
            // A place that is filled points at itself.
            const qsizetype from = std::exchange(positions[size_t(place)], place);
            if (from == start) {
                places[place] = std::move(spare);
                break;
            }
            places[place] = std::move(places[from]);
            place = from;
        }
    }
}

} // namespace

const QuickSearchRanking::Fields &QuickSearchRanking::fieldsOf(const Snippet &snippet)
{
    Fields &fields = m_fields[snippet.id];
    // The texts usually share their data with the cached copies, which makes
    // these comparisons pointer checks.
    const bool isNew = !std::exchange(fields.isComputed, true);
    const bool abbreviationChanged = fields.abbreviation != snippet.abbreviation;
    if (abbreviationChanged || isNew) {
        fields.abbreviation = snippet.abbreviation;
        fields.comparableAbbreviation = comparable(snippet.abbreviation);
    }
    if (abbreviationChanged || isNew || fields.label != snippet.label || fields.content != snippet.content) {
        fields.label = snippet.label;
        fields.content = snippet.content;
        const QString title = snippet.displayTitle();
        fields.comparableTitle = comparable(title);
        fields.titleKey = m_collator.sortKey(title);
        m_isTitleOrderStale = true;
    }
    return fields;
}

void QuickSearchRanking::updateTitleOrder()
{
    if (!m_isTitleOrderStale)
        return;
    std::vector<Fields *> all;
    all.reserve(m_fields.size());
    for (auto &[id, fields] : m_fields)
        all.push_back(&fields);
    std::sort(all.begin(), all.end(), [](const Fields *a, const Fields *b) { return a->titleKey < b->titleKey; });
    // Equal keys share a place, so that ties keep the library's order.
    qsizetype place = 0;
    for (size_t index = 0; index < all.size(); ++index) {
        if (index > 0 && all[index - 1]->titleKey != all[index]->titleKey)
            ++place;
        all[index]->titleOrder = place;
    }
    m_isTitleOrderStale = false;
}

void QuickSearchRanking::rank(QList<Snippet> &matches, const QString &query)
{
    const QString key = comparable(query);
    // Flat values: sorting touches no cached field.
    struct Ranked
    {
        bool abbreviationPrefix;
        bool titlePrefix;
        qsizetype titleOrder;
        qsizetype position;
    };
    std::vector<const Fields *> fields;
    fields.reserve(size_t(matches.size()));
    for (const Snippet &snippet : std::as_const(matches))
        fields.push_back(&fieldsOf(snippet));
    updateTitleOrder();
    std::vector<Ranked> ranked;
    ranked.reserve(fields.size());
    for (size_t position = 0; position < fields.size(); ++position) {
        ranked.push_back({startsWithWholeCharacters(fields[position]->comparableAbbreviation, key),
            startsWithWholeCharacters(fields[position]->comparableTitle, key), fields[position]->titleOrder,
            qsizetype(position)});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        if (a.abbreviationPrefix != b.abbreviationPrefix)
            return a.abbreviationPrefix;
        if (a.titlePrefix != b.titlePrefix)
            return a.titlePrefix;
        return a.titleOrder < b.titleOrder;
    });
    std::vector<qsizetype> positions;
    positions.reserve(ranked.size());
    for (const Ranked &entry : ranked)
        positions.push_back(entry.position);
    reorder(matches, std::move(positions));
}

void QuickSearchRanking::sortByTitle(QList<Snippet> &snippets)
{
    std::vector<const Fields *> fields;
    fields.reserve(size_t(snippets.size()));
    for (const Snippet &snippet : std::as_const(snippets))
        fields.push_back(&fieldsOf(snippet));
    updateTitleOrder();
    std::vector<std::pair<qsizetype, qsizetype>> keyed;
    keyed.reserve(fields.size());
    for (size_t position = 0; position < fields.size(); ++position)
        keyed.emplace_back(fields[position]->titleOrder, qsizetype(position));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<qsizetype> positions;
    positions.reserve(keyed.size());
    for (const auto &[order, position] : keyed)
        positions.push_back(position);
    reorder(snippets, std::move(positions));
}
