#include "ui/panels/QuickSearchRanking.h"

#include "base/Graphemes.h"
#include "base/UnicodeText.h"

#include <algorithm>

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
    return Graphemes::boundaries(text).contains(prefix.size());
}

const QuickSearchRanking::Fields &QuickSearchRanking::fieldsOf(const Snippet &snippet)
{
    const QString title = snippet.displayTitle();
    Fields &fields = m_fields[snippet.id];
    if (fields.abbreviation != snippet.abbreviation || fields.comparableAbbreviation.isNull()) {
        fields.abbreviation = snippet.abbreviation;
        fields.comparableAbbreviation = comparable(snippet.abbreviation);
    }
    if (fields.title != title || fields.comparableTitle.isNull()) {
        fields.title = title;
        fields.comparableTitle = comparable(title);
        fields.titleKey = m_collator.sortKey(title);
    }
    return fields;
}

void QuickSearchRanking::rank(QList<Snippet> &matches, const QString &query)
{
    const QString key = comparable(query);
    struct Ranked
    {
        const Fields *fields;
        bool abbreviationPrefix;
        bool titlePrefix;
        qsizetype position;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(size_t(matches.size()));
    for (qsizetype position = 0; position < matches.size(); ++position) {
        const Fields &fields = fieldsOf(matches[position]);
        ranked.push_back({&fields, startsWithWholeCharacters(fields.comparableAbbreviation, key),
            startsWithWholeCharacters(fields.comparableTitle, key), position});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        if (a.abbreviationPrefix != b.abbreviationPrefix)
            return a.abbreviationPrefix;
        if (a.titlePrefix != b.titlePrefix)
            return a.titlePrefix;
        return a.fields->titleKey < b.fields->titleKey;
    });
    QList<Snippet> sorted;
    sorted.reserve(matches.size());
    for (const Ranked &entry : ranked)
        sorted.append(std::move(matches[entry.position]));
    matches = std::move(sorted);
}

void QuickSearchRanking::sortByTitle(QList<Snippet> &snippets)
{
    std::vector<std::pair<const Fields *, qsizetype>> keyed;
    keyed.reserve(size_t(snippets.size()));
    for (qsizetype position = 0; position < snippets.size(); ++position)
        keyed.emplace_back(&fieldsOf(snippets[position]), position);
    std::stable_sort(keyed.begin(), keyed.end(),
        [](const auto &a, const auto &b) { return a.first->titleKey < b.first->titleKey; });
    QList<Snippet> sorted;
    sorted.reserve(snippets.size());
    for (const auto &[fields, position] : keyed)
        sorted.append(std::move(snippets[position]));
    snippets = std::move(sorted);
}
