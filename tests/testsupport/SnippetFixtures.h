#pragma once

#include "model/Snippet.h"
#include "model/SnippetGroup.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>

// Small builders for library records in tests: a live, enabled, plain-text
// snippet or a top-level group with fixed dates, to be adjusted field by field.
namespace SnippetFixtures {

inline QDateTime fixedTime(int minutesAfterNine = 0)
{
    return QDateTime(QDate(2025, 1, 31), QTime(9, 0), QTimeZone::utc()).addSecs(60 * minutesAfterNine);
}

inline Snippet snippet(const QString &abbreviation, const QString &content = QStringLiteral("content"))
{
    Snippet s;
    s.id = QUuid::createUuid();
    s.abbreviation = abbreviation;
    s.label = abbreviation + QStringLiteral(" label");
    s.content = content;
    s.createdAt = fixedTime();
    s.modifiedAt = fixedTime();
    return s;
}

inline SnippetGroup group(const QString &name, std::optional<QUuid> parentId = std::nullopt)
{
    SnippetGroup g;
    g.id = QUuid::createUuid();
    g.name = name;
    g.parentId = parentId;
    g.createdAt = fixedTime();
    g.modifiedAt = fixedTime();
    return g;
}

// One field of each snippet, in order, for readable comparisons.
inline QStringList abbreviations(const QList<Snippet> &snippets)
{
    QStringList result;
    for (const Snippet &s : snippets)
        result << s.abbreviation;
    return result;
}

inline QStringList labels(const QList<Snippet> &snippets)
{
    QStringList result;
    for (const Snippet &s : snippets)
        result << s.label;
    return result;
}

} // namespace SnippetFixtures
