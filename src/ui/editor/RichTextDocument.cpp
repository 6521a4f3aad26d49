#include "ui/editor/RichTextDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>
#include <unordered_map>

namespace RichTextDocument {

QTextCharFormat charFormat(const RichTextAttributes &attributes)
{
    QTextCharFormat format;
    format.setFontFamilies(QStringList {attributes.family});
    format.setFontPointSize(attributes.pointSize());
    format.setFontWeight(attributes.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(attributes.italic);
    format.setFontUnderline(attributes.underline);
    format.setFontStrikeOut(attributes.strike);
    if (attributes.foreground)
        format.setForeground(QColor(*attributes.foreground));
    if (attributes.background)
        format.setBackground(QColor(*attributes.background));
    if (!attributes.link.isEmpty()) {
        format.setAnchor(true);
        format.setAnchorHref(attributes.link);
    }
    return format;
}

namespace {

std::optional<QRgb> brushColor(const QTextCharFormat &format, QTextFormat::Property property)
{
    if (!format.hasProperty(property))
        return std::nullopt;
    const QBrush brush = format.brushProperty(property);
    if (brush.style() == Qt::NoBrush)
        return std::nullopt;
    return brush.color().rgb();
}

} // namespace

RichTextAttributes attributes(const QTextCharFormat &format)
{
    RichTextAttributes attributes;
    if (format.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList families = format.fontFamilies().toStringList();
        if (!families.isEmpty())
            attributes.family = families.first();
    }
    if (format.hasProperty(QTextFormat::FontPointSize))
        attributes.halfPoints = int(std::lround(format.fontPointSize() * 2));
    attributes.bold = format.fontWeight() >= QFont::DemiBold;
    attributes.italic = format.fontItalic();
    attributes.underline = format.underlineStyle() != QTextCharFormat::NoUnderline;
    attributes.strike = format.fontStrikeOut();
    attributes.foreground = brushColor(format, QTextFormat::ForegroundBrush);
    attributes.background = brushColor(format, QTextFormat::BackgroundBrush);
    if (format.isAnchor())
        attributes.link = format.anchorHref();
    return attributes;
}

RichText read(const QTextDocument &document)
{
    // A document shares one format among all text that looks alike, so each
    // is converted once.
    const QList<QTextFormat> formats = document.allFormats();
    std::unordered_map<int, RichTextAttributes> converted;
    auto attributesAt = [&](int index) -> const RichTextAttributes & {
        auto found = converted.find(index);
        if (found == converted.end())
            found = converted.emplace(index, attributes(formats.value(index).toCharFormat())).first;
        return found->second;
    };
    RichText text;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The mark between two paragraphs carries the format the next
        // paragraph's block character format reports.
        if (block != document.begin())
            text.append(u"\n", attributesAt(block.charFormatIndex()));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            text.append(fragment.text(), attributesAt(fragment.charFormatIndex()));
        }
    }
    return text.normalized();
}

void insert(QTextCursor &cursor, const RichText &text)
{
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    for (const RichTextRun &run : text.runs())
        cursor.insertText(text.text().mid(run.start, run.length), charFormat(run.attributes));
    cursor.endEditBlock();
}

} // namespace RichTextDocument
