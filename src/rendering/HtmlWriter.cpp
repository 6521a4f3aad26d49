#include "rendering/HtmlWriter.h"

#include "rendering/RichTextFonts.h"

#include <QUrl>

namespace {

QString spanStyle(const TextStyle &style, const ColorPalette &palette)
{
    QString css = QStringLiteral("font-family:%1;font-size:%2pt")
                      .arg(RichTextFonts::familyName(style.font.family), QString::number(style.font.pointSize));
    if (style.font.weight != FontWeight::Regular)
        css += QStringLiteral(";font-weight:%1").arg(int(style.font.weight));
    if (style.font.italic)
        css += QStringLiteral(";font-style:italic");
    css += QStringLiteral(";color:") + palette.color(style.foreground).name();
    if (style.background)
        css += QStringLiteral(";background-color:") + palette.color(*style.background).name();
    if (style.underline || style.strikeThrough) {
        QStringList lines;
        if (style.underline)
            lines << QStringLiteral("underline");
        if (style.strikeThrough)
            lines << QStringLiteral("line-through");
        css += QStringLiteral(";text-decoration:") + lines.join(u' ');
    }
    return css;
}

// Collects paragraphs; a paragraph is written once it is complete, since
// an empty one needs a different opening tag.
class HtmlBuilder
{
public:
    explicit HtmlBuilder(const ColorPalette &palette)
        : m_palette(palette)
    { }

    // Adds the run [start, end) of `text`. Line feeds, CR LF pairs and lone
    // carriage returns all end a paragraph; a pair may straddle two runs.
    void addRun(QStringView text, qsizetype start, qsizetype end, const TextStyle &style)
    {
        qsizetype pieceStart = start;
        for (qsizetype i = start; i < end; ++i) {
            const QChar c = text[i];
            const bool endsParagraph = c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
            if (!endsParagraph && c != QChar::LineSeparator)
                continue;
            addSpan(text.sliced(pieceStart, i - pieceStart), style);
            pieceStart = i + 1;
            if (c == QChar::LineSeparator)
                m_paragraph += QStringLiteral("<br />");
            else if (!(c == u'\n' && i > 0 && text[i - 1] == u'\r'))
                endParagraph();
        }
        addSpan(text.sliced(pieceStart, end - pieceStart), style);
    }

    QByteArray finish()
    {
        endParagraph();
        return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n" + m_body.toUtf8()
            + "</body></html>";
    }

private:
    void addSpan(QStringView text, const TextStyle &style)
    {
        if (text.isEmpty())
            return;
        if (style.link != m_openLink) {
            closeLink();
            if (!style.link.isEmpty()) {
                const QString href = QString::fromLatin1(QUrl(style.link).toEncoded());
                m_paragraph += QStringLiteral("<a href=\"%1\">").arg(href.toHtmlEscaped());
            }
            m_openLink = style.link;
        }
        m_paragraph += QStringLiteral("<span style=\"%1\">%2</span>")
                           .arg(spanStyle(style, m_palette), text.toString().toHtmlEscaped());
    }

    void closeLink()
    {
        if (!m_openLink.isEmpty())
            m_paragraph += QStringLiteral("</a>");
        m_openLink.clear();
    }

    void endParagraph()
    {
        closeLink();
        // No white space after the last paragraph: QTextDocument would add it
        // to that paragraph's text.
        if (!m_body.isEmpty())
            m_body += u'\n';
        // QTextDocument marks empty lines this way and reads them back as one
        // empty block; browsers ignore the property and keep the line break.
        if (m_paragraph.isEmpty())
            m_body += QStringLiteral("<p style=\"-qt-paragraph-type:empty;margin:0\"><br /></p>");
        else
            m_body
                += QStringLiteral("<p style=\"margin:0;white-space:pre-wrap\">") + m_paragraph + QStringLiteral("</p>");
        m_paragraph.clear();
    }

    const ColorPalette &m_palette;
    QString m_body;
    QString m_paragraph;
    QString m_openLink;
};

} // namespace

namespace HtmlWriter {

QByteArray write(const StyledText &text, const ColorPalette &palette)
{
    if (text.isEmpty())
        return {};
    HtmlBuilder builder(palette);
    for (const StyledRun &run : text.runs())
        builder.addRun(text.text(), run.start, run.start + run.length, run.style);
    return builder.finish();
}

} // namespace HtmlWriter
