#include "ui/library/SnippetRow.h"

#include "ui/library/UnsavedSnippets.h"

#include <QStringList>

namespace SnippetRow {

QString accessibilityLabel(const Snippet &snippet)
{
    QStringList parts {snippet.displayTitle()};
    if (!snippet.abbreviation.isEmpty())
        parts << QStringLiteral("abbreviation ") + snippet.abbreviation;
    if (snippet.contentType != ContentType::PlainText)
        parts << rawValue(snippet.contentType);
    if (hasMacros(snippet))
        parts << QStringLiteral("contains macros");
    if (!snippet.isEnabled)
        parts << QStringLiteral("disabled");
    if (UnsavedSnippets::isUnsaved(snippet))
        parts << QStringLiteral("not saved");
    return parts.join(QStringLiteral(", "));
}

bool hasMacros(const Snippet &snippet)
{
    return snippet.content.contains(QStringLiteral("{{"));
}

std::optional<std::pair<qsizetype, qsizetype>> highlightRange(const QString &text, const QString &query)
{
    if (query.isEmpty())
        return std::nullopt;
    const qsizetype start = text.indexOf(query, 0, Qt::CaseInsensitive);
    if (start < 0)
        return std::nullopt;
    return std::pair {start, query.size()};
}

} // namespace SnippetRow
