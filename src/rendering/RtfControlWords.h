#pragma once

#include <cstdint>
#include <string_view>

// What the RTF reader makes of a control word; every word it does not name
// is ignored.
namespace RtfControlWords {

enum class Word : std::uint8_t {
    Unknown,
    // Document code page.
    Ansi,
    Mac,
    Pc,
    Pca,
    AnsiCodePage,
    DefaultFont,
    // Destinations.
    FontTable,
    ColorTable,
    Field,
    FieldInstruction,
    FieldResult,
    SkippedDestination,
    // Font and colour table entries.
    Charset,
    CodePage,
    Red,
    Green,
    Blue,
    // Character formatting.
    Plain,
    Font,
    FontSize,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    DoubleStrike,
    Foreground,
    Background,
    Hidden,
    // Characters.
    UnicodeSkip,
    Unicode,
    Binary,
    ParagraphMark,
    Character,
};

struct Meaning
{
    Word word = Word::Unknown;
    // The character a Character word stands for.
    char16_t character = 0;
};

Meaning lookup(std::string_view name);

} // namespace RtfControlWords
