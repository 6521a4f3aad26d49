#pragma once

#include "rendering/RichText.h"

class QTextCharFormat;
class QTextCursor;
class QTextDocument;

// The bridge between RichText and Qt's text document. The document holds only
// what RichText carries, so reading back what was inserted gives an equal
// value: that equality is what tells an echo of the editor's own write from
// an outside change.
namespace RichTextDocument {

RichText read(const QTextDocument &document);
// Inserts at the cursor, replacing its selection.
void insert(QTextCursor &cursor, const RichText &text);

QTextCharFormat charFormat(const RichTextAttributes &attributes);
// Families as the document requests them, not the fonts they resolve to;
// sizes rounded to half points.
RichTextAttributes attributes(const QTextCharFormat &format);

} // namespace RichTextDocument
