#include "storage/SnippetTextSearch.h"

QList<qsizetype> SnippetTextSearch::find(const QString &query, const QList<Snippet> &library)
{
    QList<qsizetype> found;
    if (query.isEmpty()) {
        for (qsizetype position = 0; position < library.size(); ++position) {
            if (!library[position].isDeleted())
                found.append(position);
        }
        return found;
    }
    const CaseInsensitiveNeedle needle(query);
    // The display title is made of the searched texts, save for its fallback.
    const bool fallbackTitleMatches = needle.isFoundIn(QStringLiteral("Untitled Snippet"));
    // Entries past the library's end would keep texts of snippets long gone.
    m_texts.resize(size_t(library.size()));
    for (qsizetype position = 0; position < library.size(); ++position) {
        const Snippet &snippet = library[position];
        if (snippet.isDeleted())
            continue;
        if (holds(needle, snippet, m_texts[size_t(position)])
            || (fallbackTitleMatches && needle.isFoundIn(snippet.displayTitle())))
            found.append(position);
    }
    return found;
}

bool SnippetTextSearch::holds(const CaseInsensitiveNeedle &needle, const Snippet &snippet, Texts &texts)
{
    const auto holds = [&needle](FoldedText &text, const QString &current) {
        text.assign(current);
        return needle.isFoundIn(text);
    };
    if (holds(texts.abbreviation, snippet.abbreviation) || holds(texts.label, snippet.label)
        || holds(texts.content, snippet.content))
        return true;
    texts.tags.resize(size_t(snippet.tags.size()));
    for (qsizetype index = 0; index < snippet.tags.size(); ++index) {
        if (holds(texts.tags[size_t(index)], snippet.tags[index]))
            return true;
    }
    return false;
}
