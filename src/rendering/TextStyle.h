#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

// Colours are named by role, not by value: light and dark appearances give
// them different values, so a concrete colour is chosen only when the text is
// written out (see ColorPalette).
enum class SystemColor : std::uint8_t {
    Label,
    SecondaryLabel,
    QuaternaryLabel,
    Link,
    Purple,
    Blue,
    Teal,
    Pink,
    Orange,
    Red,
    Green,
};
inline constexpr std::size_t systemColorCount = std::size_t(SystemColor::Green) + 1;

// The desktop's proportional user-interface font, or its monospaced font.
enum class FontFamily : std::uint8_t {
    System,
    Monospaced,
};

// CSS / OpenType weight classes.
enum class FontWeight : std::uint16_t {
    Regular = 400,
    Semibold = 600,
    Bold = 700,
};

struct TextFont
{
    FontFamily family = FontFamily::System;
    double pointSize = 12.0;
    FontWeight weight = FontWeight::Regular;
    bool italic = false;

    TextFont withWeight(FontWeight newWeight) const
    {
        TextFont font = *this;
        font.weight = newWeight;
        return font;
    }
    TextFont italicized() const
    {
        TextFont font = *this;
        font.italic = true;
        return font;
    }

    friend bool operator==(const TextFont &, const TextFont &) = default;
};

// The attributes of one run of styled text. A default style is unstyled text:
// the system font at 12 points in the label colour.
struct TextStyle
{
    TextFont font;
    SystemColor foreground = SystemColor::Label;
    std::optional<SystemColor> background;
    bool underline = false;
    bool strikeThrough = false;
    // The target of a link, or empty for no link.
    QString link;

    friend bool operator==(const TextStyle &, const TextStyle &) = default;
};
