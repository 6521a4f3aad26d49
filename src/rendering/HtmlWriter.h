#pragma once

#include "rendering/ColorPalette.h"
#include "rendering/StyledText.h"

#include <QByteArray>

// Writes styled text as a UTF-8 HTML document in the subset QTextDocument
// reads (and browsers and office suites alike): one paragraph per line with
// its spaces kept, one styled span per run, links as anchors.
namespace HtmlWriter {

// An empty text gives no bytes.
QByteArray write(const StyledText &text, const ColorPalette &palette = ColorPalette::light());

} // namespace HtmlWriter
