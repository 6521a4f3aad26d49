#pragma once

#include <QString>
#include <QStringView>

// Unicode semantics the application relies on everywhere, all on ICU so that
// they agree with the regular expressions and date formats:
// - trimming removes characters with the White_Space property (not only ASCII),
// - equality of abbreviations is canonical: "é" precomposed equals e + U+0301,
// - case mapping is full Unicode ("ß" upper-cases to "SS"), locale-independent
//   unless a locale is named.
namespace UnicodeText {

QString trimmedWhitespace(QStringView text);
bool isWhitespace(char32_t codePoint);
// Nothing would be left after trimming; no copy is made.
bool isAllWhitespace(QStringView text);

// General category Cc (C0, DEL, C1).
bool isControl(char32_t codePoint);
bool containsControl(QStringView text);

QString nfc(QStringView text);
bool canonicallyEqual(QStringView a, QStringView b);
// A key under which canonically equal texts hash and compare alike.
QString canonicalKey(QStringView text);

// An empty locale name means the root locale; "tr" gives the Turkish dotted
// and dotless i mappings.
QString toLower(QStringView text, const char *locale = "");
QString toUpper(QStringView text, const char *locale = "");

// Full case folding, then canonical comparison. Returns <0, 0 or >0.
int compareCaseInsensitive(QStringView a, QStringView b);
bool equalCaseInsensitive(QStringView a, QStringView b);
bool containsCaseInsensitive(QStringView haystack, QStringView needle);
// The folded, canonical form used by the comparisons above; callers that test
// many texts against one needle fold the needle once.
QString caseFoldKey(QStringView text);

} // namespace UnicodeText
