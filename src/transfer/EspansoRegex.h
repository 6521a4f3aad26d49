#pragma once

#include <QHash>
#include <QString>

#include <optional>

// Espanso's regular-expression triggers as our regular-expression
// abbreviations. Espanso names its captures ("(?P<name>...)") and fills
// them in as "{{name}}"; we number them and fill them in as "$1", "$2", ...
namespace EspansoRegex {

struct Pattern
{
    QString expression; // the named groups made plain, numbering kept
    QHash<QString, int> captures; // name -> group number
};

// None when the result is not a pattern our regular-expression engine reads.
std::optional<Pattern> convert(const QString &regex);

// The text with each "{{name}}" of a capture as "$N". None where that cannot
// keep its meaning: a reference right before a digit would read as another
// group number, and a "$" before a digit in the text would be taken for one.
std::optional<QString> fillCaptures(const QString &text, const QHash<QString, int> &captures);

} // namespace EspansoRegex
