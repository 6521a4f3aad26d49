#pragma once

#include "model/Snippet.h"

#include "base/CaseInsensitiveNeedle.h"

#include <QList>

#include <vector>

// The library search: which live snippets hold a query, ignoring case, in
// their abbreviation, label, content, a tag or their display title.
//
// The texts are kept folded by position in the library from one search to
// the next, since folding with ICU costs more than the search itself; an
// entry follows the snippet now at its position, folding again only the
// texts that changed.
class SnippetTextSearch final
{
public:
    // Positions in `library`, in its order; every live snippet for an
    // empty query.
    QList<qsizetype> find(const QString &query, const QList<Snippet> &library);

private:
    struct Texts
    {
        FoldedText abbreviation;
        FoldedText label;
        FoldedText content;
        std::vector<FoldedText> tags;
    };

    // Brings the entry up to date with the snippet while looking into it.
    static bool holds(const CaseInsensitiveNeedle &needle, const Snippet &snippet, Texts &texts);

    std::vector<Texts> m_texts;
};
