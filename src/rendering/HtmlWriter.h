#pragma once

#include "rendering/ColorPalette.h"
#include "rendering/RichText.h"
#include "rendering/StyledText.h"

#include <QByteArray>

// Writes styled text as a UTF-8 HTML document in the subset QTextDocument
// reads (and browsers and office suites alike), with no style of Qt's own:
// one paragraph per line with its spaces kept (empty lines go with the
// paragraph next to them), bullet lines as items of a list, one styled span
// per run, links as anchors.
namespace HtmlWriter {

// Runs name no font, size or colour they share with plain text at
// `bodySize` points, so that they take the receiving document's. An empty
// text gives no bytes.
QByteArray write(const StyledText &text, double bodySize, const ColorPalette &palette = ColorPalette::light());
// A rich-text snippet; the editor's default font and size, and the automatic
// colour, are left to the receiving document. An empty document gives no
// bytes.
QByteArray write(const RichText &document);

} // namespace HtmlWriter
