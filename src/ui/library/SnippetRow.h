#pragma once

#include "model/Snippet.h"

#include <QString>

#include <optional>
#include <utility>

// What one row of the snippet list says: the spoken description and the part
// of a text that the live search highlights. The row shows title and
// abbreviation only; no preview, dates or group.
namespace SnippetRow {

// Title, "abbreviation …", the content type unless plain text, "contains
// macros", "disabled" and "not saved", joined with ", ".
QString accessibilityLabel(const Snippet &snippet);

// Whether the content holds a macro opening "{{" anywhere (nothing is parsed).
bool hasMacros(const Snippet &snippet);

// Start and length of the first case-insensitive occurrence of the query in
// the text (accents and the like must match); none for an empty query.
std::optional<std::pair<qsizetype, qsizetype>> highlightRange(const QString &text, const QString &query);

} // namespace SnippetRow
