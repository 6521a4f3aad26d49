#pragma once

#include "macros/MacroType.h"

#include <QString>

// Positions are counted in grapheme clusters of the parsed text; both bounds
// are inclusive, from the first "{" of the opening pair to the last "}" of the
// closing pair.
struct MacroRange
{
    qsizetype first = 0;
    qsizetype last = 0;

    qsizetype length() const { return last - first + 1; }
    bool operator==(const MacroRange &) const = default;
};

struct ParsedMacro
{
    MacroType type;
    MacroRange range;
    QString originalText; // the macro as written, braces included

    bool operator==(const ParsedMacro &) const = default;
};
