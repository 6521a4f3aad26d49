#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// Rewrites every match of a fixed ICU pattern: `replace` gets the capture
// groups (0 is the whole match; a group that took no part is absent) and
// answers the replacement, or none to keep the match. A pattern that does
// not compile leaves the text unchanged.
namespace RegexRewrite {

using Groups = QList<std::optional<QString>>;
using Replace = std::function<std::optional<QString>(const Groups &)>;

QString replaceMatches(QStringView pattern, const QString &text, const Replace &replace);

// The same, or none as soon as the result would be longer than `limit`
// characters: the text is built match by match and never grows past it.
std::optional<QString> replaceMatchesWithin(
    QStringView pattern, const QString &text, const Replace &replace, qsizetype limit);

} // namespace RegexRewrite
