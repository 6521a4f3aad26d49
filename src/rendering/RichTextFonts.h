#pragma once

#include "rendering/TextStyle.h"

#include <QString>

#include <cmath>

// What the rich-text writers say about fonts. Generic family names, which
// fontconfig, browsers and word processors all map to the desktop's own
// fonts, keep pasted text in the receiving system's look.
namespace RichTextFonts {

inline QString familyName(FontFamily family)
{
    return family == FontFamily::Monospaced ? QStringLiteral("monospace") : QStringLiteral("sans-serif");
}

// Rich-text readers know only regular and bold; semibold keywords read as bold.
inline bool isBold(FontWeight weight)
{
    return weight >= FontWeight::Semibold;
}

// RTF sizes are whole half-points (12.5 pt is 25).
inline int halfPoints(double pointSize)
{
    return int(std::lround(pointSize * 2));
}

} // namespace RichTextFonts
