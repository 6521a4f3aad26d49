#pragma once

#include "expansion/TextInserter.h"
#include "model/Snippet.h"

#include <optional>

// Markdown (13 pt) and code (12.5 pt) snippets go out as rich text: RTF, HTML
// and a plain form, where text at those sizes without other styling names no
// font, size or colour. None for other content types, or when the renderer
// made no RTF.
std::optional<RichTextContent> renderedRichText(const Snippet &snippet, const QString &text);

// A rich-text snippet as it goes out: its RTF as stored, the same document
// as HTML (for targets that read no RTF) and its plain text.
RichTextContent richTextSnippetContent(const Snippet &snippet);
