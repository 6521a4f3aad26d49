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

// Pasted output leaves unsaid what a run shares with plain body text (the
// proportional font at the body size, the label colour), so that it takes
// the font, size and colour of the document it lands in.
inline bool isDocumentFamily(FontFamily family)
{
    return family == FontFamily::System;
}

inline bool isBodySize(double pointSize, double bodySize)
{
    return halfPoints(pointSize) == halfPoints(bodySize);
}

inline bool isDocumentColor(SystemColor color)
{
    return color == SystemColor::Label;
}

} // namespace RichTextFonts
