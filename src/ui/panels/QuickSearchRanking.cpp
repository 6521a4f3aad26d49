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
    // Between two ASCII characters every cluster rule breaks, save the one
    // that keeps CR LF together: most titles are settled without ICU.
    const char16_t last = prefix.back().unicode();
    const char16_t next = text[prefix.size()].unicode();
    if (last < 0x80 && next < 0x80)
        return !(last == u'\r' && next == u'\n');
    // Walks the clusters up to the prefix's end only: titles can be long.
    const qsizetype whole = Graphemes::offsetOfIndex(text, prefix.size());
    return Graphemes::indexOfOffset(text, whole) == prefix.size();
}

namespace {

// Puts the selection in the order of the sorted entries; indexOf(entry)
// is the index in the selection of the snippet the entry stands for.
template <typename Entries, typename IndexOf>
void reorder(SnippetSelection &selection, const Entries &entries, IndexOf indexOf)
{
    const QList<qsizetype> &positions = selection.positions();
    QList<qsizetype> ordered;
    ordered.reserve(positions.size());
    for (const auto &entry : entries)
        ordered.append(positions[indexOf(entry)]);
    selection.positions() = std::move(ordered);
}

} // namespace

const QuickSearchRanking::Fields &QuickSearchRanking::fieldsOf(const Snippet &snippet, qsizetype position)
{
    if (size_t(position) >= m_byPosition.size())
        m_byPosition.resize(size_t(position) + 1);
    PlaceEntry &placed = m_byPosition[size_t(position)];
    if (!placed.fields || placed.id != snippet.id)
        placed = {snippet.id, &m_fields[snippet.id]};
    Fields &fields = *placed.fields;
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

void QuickSearchRanking::rank(SnippetSelection &matches, const QString &query)
{
    const QString key = comparable(query);
    // Flat values: sorting touches no cached field.
    struct Ranked
    {
        bool abbreviationPrefix;
        bool titlePrefix;
        qsizetype titleOrder;
        qsizetype index;
    };
    std::vector<const Fields *> fields;
    fields.reserve(size_t(matches.size()));
    for (qsizetype index = 0; index < matches.size(); ++index)
        fields.push_back(&fieldsOf(matches[index], matches.positions()[index]));
    updateTitleOrder();
    std::vector<Ranked> ranked;
    ranked.reserve(fields.size());
    for (size_t index = 0; index < fields.size(); ++index) {
        ranked.push_back({startsWithWholeCharacters(fields[index]->comparableAbbreviation, key),
            startsWithWholeCharacters(fields[index]->comparableTitle, key), fields[index]->titleOrder,
            qsizetype(index)});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        if (a.abbreviationPrefix != b.abbreviationPrefix)
            return a.abbreviationPrefix;
        if (a.titlePrefix != b.titlePrefix)
            return a.titlePrefix;
        return a.titleOrder < b.titleOrder;
    });
    reorder(matches, ranked, [](const Ranked &entry) { return entry.index; });
}

void QuickSearchRanking::sortByTitle(SnippetSelection &snippets)
{
    std::vector<const Fields *> fields;
    fields.reserve(size_t(snippets.size()));
    for (qsizetype index = 0; index < snippets.size(); ++index)
        fields.push_back(&fieldsOf(snippets[index], snippets.positions()[index]));
    updateTitleOrder();
    std::vector<std::pair<qsizetype, qsizetype>> keyed;
    keyed.reserve(fields.size());
    for (size_t index = 0; index < fields.size(); ++index)
        keyed.emplace_back(fields[index]->titleOrder, qsizetype(index));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    reorder(snippets, keyed, [](const auto &entry) { return entry.second; });
}
