#pragma once

#include "rendering/RichText.h"

#include <optional>

class QMimeData;

// What a paste or drop puts into rich text: RTF when offered, else HTML, else
// plain text in the typing attributes; nothing for images, which rich-text
// snippets refuse. Rich sources lose the paragraph mark that ends them.
namespace RichTextPaste {

bool canPaste(const QMimeData &source);
std::optional<RichText> fromMimeData(const QMimeData &source, const RichTextAttributes &typing);

} // namespace RichTextPaste
