#pragma once

#include "expansion/TextInserter.h"
#include "model/Snippet.h"

#include <optional>

// Markdown (13 pt) and code (12.5 pt) snippets go out as rich text: RTF, HTML
// and a plain form. None for other content types, or when the renderer made
// no RTF.
std::optional<RichTextContent> renderedRichText(const Snippet &snippet, const QString &text);
