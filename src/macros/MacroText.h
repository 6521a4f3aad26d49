#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Small text rules shared by the macro readers. "Character" means a grapheme
// cluster throughout: a ":" carrying a combining mark is not a colon.
namespace MacroText {

// Trims spaces of category Zs and tabs, but keeps line breaks.
QString trimmedSpaces(QStringView text);

// A signed 64-bit integer written as an optional "+" or "-" and ASCII digits,
// nothing else; no value for empty text, spaces, other digits or overflow.
std::optional<qint64> toInteger(QStringView text);

// Splits at the first separator character whose piece before it is not empty;
// empty pieces are dropped, so leading separators are passed over and a
// trailing separator leaves one piece. Yields zero, one or two pieces.
QStringList splitOnce(QStringView text, QStringView separator);

bool containsCharacter(QStringView text, QStringView character);

} // namespace MacroText
