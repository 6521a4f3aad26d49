#pragma once

#include <QStringView>

// Reads the end of a regular expression (ICU syntax) as far as trigger modes
// care: a delimiter snippet is matched on the text before the delimiter just
// typed, so a pattern whose match must end in white space or a delimiter
// character can only fire in immediate mode.
namespace RegexEnding {

// The delimiters that end an abbreviation as the detector knows them.
bool isDelimiter(QChar character);

// Whether the pattern's last element, in any of its alternatives, stands
// for white space or a delimiter: a literal one, an escape such as "\s",
// or a class holding one, with any quantifier or end anchor after it.
bool endsInDelimiter(QStringView pattern);

} // namespace RegexEnding
