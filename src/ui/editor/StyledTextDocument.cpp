#include "ui/editor/StyledTextDocument.h"

#include "rendering/ColorPalette.h"
#include "rendering/StyledText.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTextCursor>
#include <QTextDocument>

namespace {

QTextCharFormat formatOf(const TextStyle &style, const ColorPalette &palette)
{
    static const QString systemFamily = QApplication::font().family();
    static const QString monospacedFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    QTextCharFormat format;
    format.setFontFamilies({style.font.family == FontFamily::Monospaced ? monospacedFamily : systemFamily});
    format.setFontPointSize(style.font.pointSize);
    format.setFontWeight(int(style.font.weight));
    format.setFontItalic(style.font.italic);
    format.setForeground(palette.color(style.foreground));
    if (style.background)
        format.setBackground(palette.color(*style.background));
    format.setFontUnderline(style.underline);
    format.setFontStrikeOut(style.strikeThrough);
    if (!style.link.isEmpty()) {
        format.setAnchor(true);
        format.setAnchorHref(style.link);
    }
    return format;
}

} // namespace

void setStyledText(QTextDocument &document, const StyledText &text, const ColorPalette &palette)
{
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (const StyledRun &run : text.runs())
        cursor.insertText(text.text().mid(run.start, run.length), formatOf(run.style, palette));
    cursor.endEditBlock();
}
