#pragma once

#include "rendering/ColorPalette.h"
#include "rendering/StyledText.h"

#include <QByteArray>

// Writes styled text as an RTF 1.x document: a font and colour table, then
// one group per run with its font, size, bold, italic, underline, strike and
// colours; links become HYPERLINK fields. Only 7-bit text is written as is;
// every other character is a \uN escape, so the document is pure ASCII.
namespace RtfWriter {

// An empty text gives no bytes.
QByteArray write(const StyledText &text, const ColorPalette &palette = ColorPalette::light());

} // namespace RtfWriter
