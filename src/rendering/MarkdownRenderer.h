#pragma once

#include "rendering/StyledText.h"

#include <QStringView>

// Markdown rendered line by line, not as CommonMark: fenced code blocks,
// headings, quotes, bullet items and paragraphs, each line's inline markup
// rendered by MarkdownInline. Blocks are separated by one unstyled line feed.
namespace MarkdownRenderer {

// `baseSize` is the body text's size in points; headings and code scale
// from it.
StyledText render(QStringView markdown, double baseSize);

} // namespace MarkdownRenderer
