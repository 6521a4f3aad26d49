#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// Rewrites every match of a fixed ICU pattern, from the last match to the
// first: `replace` gets the capture groups (0 is the whole match; a group
// that took no part is absent) and answers the replacement, or none to keep
// the match. A pattern that does not compile leaves the text unchanged.
namespace RegexRewrite {

using Groups = QList<std::optional<QString>>;

QString replaceMatches(
    QStringView pattern, const QString &text, const std::function<std::optional<QString>(const Groups &)> &replace);

} // namespace RegexRewrite
