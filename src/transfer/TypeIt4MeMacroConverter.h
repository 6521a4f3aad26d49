#pragma once

#include <QString>

// Rewrites TypeIt4Me's placeholders (marker brackets, angle-bracket tags)
// into macros. Unknown placeholders stay as written.
namespace TypeIt4MeMacroConverter {

QString convert(const QString &content);

QString convertDateMarkers(const QString &text);
QString convertFillMarkers(const QString &text);
QString unwrapScissorsMarkers(const QString &text);
QString convertDateTags(const QString &text);
QString convertFieldTags(const QString &text);

} // namespace TypeIt4MeMacroConverter
