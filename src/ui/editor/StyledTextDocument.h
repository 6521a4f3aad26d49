#pragma once

class ColorPalette;
class QTextDocument;
class StyledText;

// Replaces the document's contents with styled text: its runs' fonts (the
// desktop's own families), colours of the palette, underline, strike-through
// and links.
void setStyledText(QTextDocument &document, const StyledText &text, const ColorPalette &palette);
