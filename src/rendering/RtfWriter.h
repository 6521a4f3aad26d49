#pragma once

#include "rendering/ColorPalette.h"
#include "rendering/RichText.h"
#include "rendering/StyledText.h"

#include <QByteArray>

// Writes rich text as an RTF 1.x document: a font and colour table, then one
// group per run with its font, size, bold, italic, underline, strike and
// colours; links become HYPERLINK fields. Only 7-bit text is written as is;
// every other character is a \uN escape, so the document is pure ASCII.
// RtfReader reads every document written here back to an equal RichText.
namespace RtfWriter {

// An empty document gives a document with a header and no text.
QByteArray write(const RichText &document);

// The named colours take their values from `palette`. Runs name no font,
// size or colour they share with plain text at `bodySize` points, so that
// they take the receiving document's. An empty text gives no bytes.
QByteArray write(const StyledText &text, double bodySize, const ColorPalette &palette = ColorPalette::light());

} // namespace RtfWriter
