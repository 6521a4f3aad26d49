#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <unicode/locid.h>
#include <unicode/timezone.h>

// Date formats written either as Unicode date patterns ("yyyy-MM-dd") or in
// strftime notation ("%Y-%m-%d"). Codes that a date pattern cannot express
// (%w, the weekday number, and %c, the locale's date and time) survive
// conversion unchanged so that stored formats keep them; rendering computes
// them. All operations walk grapheme clusters, are stateless and may be called
// from any thread.
namespace StrftimeFormatter {

// True when the text, outside apostrophe-quoted stretches, has at least one
// letter and every such letter is a date-pattern letter.
bool isDatePattern(QStringView format);

// The date pattern for a format. Unknown codes come out as literal text; the
// result may still hold %w and %c.
QString convertStrftimeFormat(QStringView format);

// The date rendered with a format in either notation, in the given locale
// (whose calendar applies) and time zone. Never fails; an empty format gives
// an empty text.
QString formatDateStrftime(
    const QDateTime &date, QStringView format, const icu::Locale &locale, const icu::TimeZone &timeZone);

} // namespace StrftimeFormatter
