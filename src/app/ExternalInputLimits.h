#pragma once

#include <QStringView>

// The bounds of every request that reaches the program from outside, a
// verbatix: link or a call on the session bus: no text value over the
// links' longest parameter value, measured in characters (grapheme
// clusters), so that no request can make the program hold or search an
// arbitrary amount of text.
namespace ExternalInputLimits {

inline constexpr qsizetype maxTextLength = 65536;

// Whether the text holds more than maxTextLength characters. Reads no more
// of a longer text than the first maxTextLength + 1 characters.
bool exceedsMaxLength(QStringView text);

} // namespace ExternalInputLimits
