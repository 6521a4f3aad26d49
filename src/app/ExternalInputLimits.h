#pragma once

#include <QStringView>

// The bounds of every request that reaches the program from outside, a
// verbatix: link or a call on the session bus: no text value over the
// links' longest parameter value, measured in characters (grapheme
// clusters), so that no request can make the program hold or search an
// arbitrary amount of text.
namespace ExternalInputLimits {

inline constexpr qsizetype maxTextLength = 65536;

// The most combining marks one character may carry, as in Unicode's
// stream-safe text: normalising a longer run of marks takes time that grows
// with the square of its length, so one short text could hold the program
// for minutes.
inline constexpr qsizetype maxMarksPerCharacter = 30;

// Whether the text holds more than maxTextLength characters, or a character
// with more than maxMarksPerCharacter combining marks. Reads no more of a
// longer text than the first maxTextLength + 1 characters.
bool exceedsMaxLength(QStringView text);

} // namespace ExternalInputLimits
