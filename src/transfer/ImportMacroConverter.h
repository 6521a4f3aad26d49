#pragma once

#include "transfer/RawEspansoMatch.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// Rewrites the placeholders of Raycast, Alfred, Espanso and aText snippets
// into macros, and makes the placeholder abbreviation for keywordless
// entries. Unknown placeholders stay exactly as written.
namespace ImportMacroConverter {

QString convertRaycast(const QString &text);
QString convertAlfred(const QString &text);
QString convertEspanso(const QString &text, const EspansoVariables &variables);
// The same, or none when the result would be longer than `limit`
// characters: a variable used many times cannot make it unbounded.
std::optional<QString> convertEspansoWithin(const QString &text, const EspansoVariables &variables, qsizetype limit);
// A form's "[[field]]" placeholders as fill-in fields (a pop-up for a field
// with choices, a text area for a multi-line one, else a text field), or
// none when the result would be longer than `limit` characters.
std::optional<QString> convertEspansoFormWithin(
    const QString &text, const EspansoVariables::Table &fields, qsizetype limit);
// The variables the text uses, each once, in the order of first use.
QList<const EspansoVariable *> usedEspansoVariables(const QString &text, const EspansoVariables &variables);
// The variables the text uses that would run something (a shell command, a
// script, another match), as "'name' (type)"; the conversion turns them into
// fill-in fields.
QStringList unrunnableEspansoVariables(const QString &text, const EspansoVariables &variables);
QString convertAText(const QString &text);

// ";;" and the name's lower-cased words joined by "-"; none without words.
std::optional<QString> placeholderAbbreviation(const std::optional<QString> &name);

// A strftime-style date format as a date pattern; letters outside the codes
// are quoted so that they stay text ("%d de %B" keeps its "de").
QString convertPercentDateFormat(const QString &format);

std::optional<QString> raycastPlaceholder(const QString &placeholder);
std::optional<QString> bracePlaceholder(const QString &placeholder);
std::optional<QString> aTextPlaceholder(const QString &placeholder);
std::optional<QString> dateOffsetMacro(const QString &offset, const QString &format);
QHash<QString, QString> parseRaycastAttributes(const QString &placeholder);
QString replaceBracePlaceholders(
    const QString &text, const std::function<std::optional<QString>(const QString &)> &rule);

} // namespace ImportMacroConverter
