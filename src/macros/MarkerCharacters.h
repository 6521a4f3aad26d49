#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

// Private-use characters that carry structure through evaluated text until
// the outermost evaluation resolves it: optional sections, conditional
// blocks and deferred AI requests. No text from a snippet or from outside may
// contain them, or it could open, close or hide structure.
namespace MarkerCharacters {

inline constexpr char16_t optionalStart = u'\uE000';
inline constexpr char16_t optionalKeyEnd = u'\uE001';
inline constexpr char16_t optionalEnd = u'\uE002';
inline constexpr char16_t conditionalIf = u'\uE003';
inline constexpr char16_t conditionEnd = u'\uE004';
inline constexpr char16_t conditionalElseIf = u'\uE005';
inline constexpr char16_t conditionalElse = u'\uE006';
inline constexpr char16_t conditionalEnd = u'\uE007';
inline constexpr char16_t aiStart = u'\uE008';
inline constexpr char16_t aiEnd = u'\uE009';

inline bool isMarker(QChar character)
{
    return character.unicode() >= optionalStart && character.unicode() <= aiEnd;
}

// The marker a character (a grapheme cluster) stands for, or 0. A combining
// mark written right after a marker, or a prepended mark such as U+0600
// ARABIC NUMBER SIGN right before it, joins its cluster; the cluster still
// acts as the marker, so that no neighbour can hide structure.
inline char16_t markerOf(QStringView character)
{
    for (const QChar c : character) {
        if (isMarker(c))
            return c.unicode();
    }
    return 0;
}

// The text with every marker removed; everything else stays in order.
inline QString strip(QString text)
{
    text.removeIf(isMarker);
    return text;
}

} // namespace MarkerCharacters
