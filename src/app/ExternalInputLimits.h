#pragma once

#include <QStringView>

// The bounds of every request that reaches the program from outside, a
// verbatix: link, a later start's hand-over or a call on the session bus: no
// text value over the links' longest parameter value, so that no request can
// make the program hold, store or search an arbitrary amount of text.
namespace ExternalInputLimits {

// In characters (grapheme clusters), as the links' parameters are counted.
inline constexpr qsizetype maxTextLength = 65536;

// In UTF-16 units as well: a base character followed by any number of
// extend characters (U+FE0F, U+200D, Hangul jamo) is a single character, so
// the character count alone lets a text of any size through. Four units a
// character is a text of the longest length made of flags; in UTF-8 such a
// text takes at most three bytes a unit, 768 KiB.
inline constexpr qsizetype maxTextUnits = 4 * maxTextLength;

// The most combining marks one character may carry, as in Unicode's
// stream-safe text: normalising a longer run of marks takes time that grows
// with the square of its length, so one short text could hold the program
// for minutes.
inline constexpr qsizetype maxMarksPerCharacter = 30;

// Whether the text holds more than maxTextUnits UTF-16 units or
// maxTextLength characters, or a character with more than
// maxMarksPerCharacter combining marks. A text over the unit bound is
// refused unread; a shorter one is read once.
bool exceedsMaxLength(QStringView text);

} // namespace ExternalInputLimits
