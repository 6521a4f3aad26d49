#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Rewrites TextExpander's "%" codes (cursor, clipboard, dates, fill-ins, keys)
// into macros. Codes it does not know, or cannot complete, stay as written.
namespace TEMacroConverter {

QString convert(const QString &content);

QString convertDateCodes(const QString &text);
QString convertFillCode(const QString &text, QStringView code);
QStringList splitFillArguments(QStringView value);
QString makeSelectMacro(QStringView value);

} // namespace TEMacroConverter
