#pragma once

#include "rendering/StyledText.h"

#include <QStringView>

// The inline markup of one Markdown line: code spans, links, bold italic,
// bold, strikethrough and italic. Markup does not nest: the text between two
// markers is taken as it is, and a marker without its closing twin prints.
namespace MarkdownInline {

StyledText render(QStringView line, const TextFont &font);

} // namespace MarkdownInline
