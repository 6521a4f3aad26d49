#pragma once

#include <QString>

// Rewrites a snippet's macros into TextExpander's "%" codes for the
// TextExpander export: cursor, clipboard, dates and times, fill-in fields
// and ten keys. Every other macro stays as written, and literal text too,
// except that its "%" is doubled, as TextExpander writes a literal percent.
namespace VerbatixToTEMacroConverter {

QString convert(const QString &content);

QString convertDateMacros(const QString &text);
// A date pattern as strftime codes: pattern letters by the table, "h" as
// "%1I", quoted runs as their literal text.
QString convertDateFormat(const QString &pattern);
QString convertFillInMacros(const QString &text);
// "%" doubled outside macros.
QString escapeLiteralPercents(const QString &text);
QString escapeFillInText(QString text);

} // namespace VerbatixToTEMacroConverter
