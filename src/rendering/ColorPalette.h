#pragma once

#include "rendering/TextStyle.h"

#include <QColor>

#include <array>

// Concrete values of the named colours for one appearance. Rich text for
// pasting is written with the light palette, the colours readers assume on
// a white page; a preview on a dark window uses the dark one.
class ColorPalette
{
public:
    static ColorPalette light();
    static ColorPalette dark();

    QColor color(SystemColor name) const { return m_colors[std::size_t(name)]; }

private:
    explicit ColorPalette(const std::array<QColor, systemColorCount> &colors)
        : m_colors(colors)
    { }

    std::array<QColor, systemColorCount> m_colors;
};
