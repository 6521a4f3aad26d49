#include "macros/NestedSnippets.h"

#include "base/UnicodeText.h"
#include "model/RawEnum.h"

#include <algorithm>

namespace NestedSnippets {

namespace {

bool canBeNested(ContentType type)
{
    return type == ContentType::PlainText || type == ContentType::Markdown || type == ContentType::Code;
}

} // namespace

bool isCircular(const QSet<QString> &visited, const QString &abbreviation)
{
    return std::any_of(visited.cbegin(), visited.cend(),
        [&](const QString &enclosing) { return UnicodeText::canonicallyEqual(enclosing, abbreviation); });
}

QString circularReferenceText(const QString &abbreviation)
{
    return QStringLiteral("[Circular snippet reference: ") + abbreviation + u']';
}

std::optional<QString> refusal(const std::optional<Snippet> &snippet, const QString &abbreviation, int depth)
{
    if (!snippet)
        return QStringLiteral("[Unknown snippet: ") + abbreviation + u']';
    if (!canBeNested(snippet->contentType))
        return QStringLiteral("[Cannot nest ") + rawValue(snippet->contentType) + QStringLiteral(" snippet]");
    if (depth > deepestNestingDepth)
        return QStringLiteral("[Max nesting depth reached]");
    return std::nullopt;
}

QString pathComponent(qsizetype macroIndex, const QString &abbreviation)
{
    return QStringLiteral("snippet") + QString::number(macroIndex) + u':' + abbreviation;
}

QString planKey(const QStringList &path, qsizetype macroIndex, const QString &originalText)
{
    QStringList parts = path;
    parts.append(QStringLiteral("macro") + QString::number(macroIndex) + u':' + originalText);
    return parts.join(u'/');
}

} // namespace NestedSnippets
