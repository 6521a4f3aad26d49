#include "rendering/HtmlWriter.h"

#include "rendering/RichTextFonts.h"

#include <QColor>
#include <QStringList>
#include <QUrl>

#include <utility>

namespace {

QString decorations(bool underline, bool strikeThrough)
{
    QStringList lines;
    if (underline)
        lines << QStringLiteral("underline");
    if (strikeThrough)
        lines << QStringLiteral("line-through");
    return lines.isEmpty() ? QString() : QStringLiteral("text-decoration:") + lines.join(u' ');
}

QString declarations(const QStringList &parts)
{
    QStringList said = parts;
    said.removeAll(QString());
    return said.join(u';');
}

QString sizeDeclaration(double pointSize)
{
    return QStringLiteral("font-size:%1pt").arg(QString::number(pointSize));
}

QString spanStyle(const TextStyle &style, double bodySize, const ColorPalette &palette)
{
    const TextFont &font = style.font;
    return declarations({
        RichTextFonts::isDocumentFamily(font.family)
            ? QString()
            : QStringLiteral("font-family:") + RichTextFonts::familyName(font.family),
        RichTextFonts::isBodySize(font.pointSize, bodySize) ? QString() : sizeDeclaration(font.pointSize),
        font.weight != FontWeight::Regular ? QStringLiteral("font-weight:%1").arg(int(font.weight)) : QString(),
        font.italic ? QStringLiteral("font-style:italic") : QString(),
        RichTextFonts::isDocumentColor(style.foreground)
            ? QString()
            : QStringLiteral("color:") + palette.color(style.foreground).name(),
        style.background ? QStringLiteral("background-color:") + palette.color(*style.background).name() : QString(),
        decorations(style.underline, style.strikeThrough),
    });
}

// A family name as a CSS string: nothing in it may end the string or escape.
QString quotable(QString family)
{
    return family.remove(u'\'').remove(u'"').remove(u'\\');
}

// The editor's own default font and size count as none chosen.
QString spanStyle(const RichTextAttributes &attributes)
{
    const RichTextAttributes defaults;
    const auto colorName = [](const std::optional<QRgb> &color) { return QColor::fromRgb(*color).name(); };
    return declarations({
        attributes.family.isEmpty() || attributes.family == defaults.family
            ? QString()
            : QStringLiteral("font-family:'%1'").arg(quotable(attributes.family)),
        attributes.halfPoints <= 0 || attributes.halfPoints == defaults.halfPoints
            ? QString()
            : sizeDeclaration(attributes.pointSize()),
        attributes.bold ? QStringLiteral("font-weight:700") : QString(),
        attributes.italic ? QStringLiteral("font-style:italic") : QString(),
        attributes.foreground ? QStringLiteral("color:") + colorName(attributes.foreground) : QString(),
        attributes.background ? QStringLiteral("background-color:") + colorName(attributes.background) : QString(),
        decorations(attributes.underline, attributes.strike),
    });
}

// A line that opens with the bullet the Markdown renderer draws.
constexpr QStringView bullet = u"\u2022 ";

// Collects paragraphs; a paragraph is written once it is complete, since
// an empty one, and a bullet item, need a different opening tag.
class HtmlBuilder
{
public:
    // Adds the run [start, end) of `text`, styled by the CSS declarations
    // (none: unstyled) and linked to `link` (none: empty). Line feeds, CR LF
    // pairs and lone carriage returns all end a paragraph; a pair may
    // straddle two runs.
    void addRun(QStringView text, qsizetype start, qsizetype end, const QString &style, const QString &link)
    {
        qsizetype pieceStart = start;
        for (qsizetype i = start; i < end; ++i) {
            const QChar c = text[i];
            const bool endsParagraph = c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
            if (!endsParagraph && c != QChar::LineSeparator)
                continue;
            addSpan(text.sliced(pieceStart, i - pieceStart), style, link);
            pieceStart = i + 1;
            if (c == QChar::LineSeparator)
                m_paragraph += QStringLiteral("<br />");
            else if (!(c == u'\n' && i > 0 && text[i - 1] == u'\r'))
                endParagraph();
        }
        addSpan(text.sliced(pieceStart, end - pieceStart), style, link);
    }

    QByteArray finish()
    {
        endParagraph();
        writeEmptyLinesLeft();
        closeParagraph();
        closeList();
        // Nothing between the body and the first paragraph: with white space
        // there, Chromium pastes that paragraph on a new line instead of
        // joining it to the line at the caret.
        return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>" + m_body.toUtf8()
            + "</body></html>";
    }

private:
    void addSpan(QStringView text, const QString &style, const QString &link)
    {
        if (text.isEmpty())
            return;
        if (link != m_openLink) {
            closeLink();
            if (!link.isEmpty()) {
                const QString href = QString::fromLatin1(QUrl(link).toEncoded());
                m_paragraph += QStringLiteral("<a href=\"%1\">").arg(href.toHtmlEscaped());
            }
            m_openLink = link;
        }
        m_paragraphText += text;
        const QString escaped = text.toString().toHtmlEscaped();
        m_paragraph += style.isEmpty()
            ? escaped
            : QStringLiteral("<span style=\"%1\">%2</span>").arg(style.toHtmlEscaped(), escaped);
    }

    void closeLink()
    {
        if (!m_openLink.isEmpty())
            m_paragraph += QStringLiteral("</a>");
        m_openLink.clear();
    }

    // Empty lines are written in forms that browsers and QTextDocument read
    // alike, with no style of Qt's own: after a paragraph, as line feeds
    // inside it (its spaces are kept, and a reader drops the last line feed
    // of a paragraph, so one more goes in); before a paragraph that follows
    // none, as line breaks opening it. An empty paragraph of a line break
    // alone reads as two lines in QTextDocument: only empty lines before a
    // list or at the end, after no paragraph, take that form.
    void endParagraph()
    {
        closeLink();
        if (m_paragraph.isEmpty()) {
            if (m_paragraphOpen)
                m_body += m_linesEndingTheParagraph++ == 0 ? QStringLiteral("\n\n") : QStringLiteral("\n");
            else
                ++m_emptyLinesLeft;
            m_paragraphText.clear();
            return;
        }
        // A bullet drawn as unstyled text opens a list item: mail composers
        // and word processors take the list as theirs, with their own marks.
        const bool isListItem = m_paragraphText.startsWith(bullet) && m_paragraph.startsWith(bullet);
        closeParagraph();
        if (isListItem) {
            writeEmptyLinesLeft();
            if (!std::exchange(m_inList, true))
                startElement(QStringLiteral("<ul style=\"margin-top:0;margin-bottom:0\">"));
            m_body += QStringLiteral("<li style=\"white-space:pre-wrap\">") + m_paragraph.sliced(bullet.size())
                + QStringLiteral("</li>");
        } else {
            closeList();
            startElement(QStringLiteral("<p style=\"margin:0;white-space:pre-wrap\">")
                + QStringLiteral("<br />").repeated(std::exchange(m_emptyLinesLeft, 0)) + m_paragraph);
            m_paragraphOpen = true;
        }
        m_paragraph.clear();
        m_paragraphText.clear();
    }

    // No white space after the last element: QTextDocument would add it to
    // that paragraph's text.
    void startElement(const QString &opening)
    {
        if (!m_body.isEmpty())
            m_body += u'\n';
        m_body += opening;
    }

    void closeParagraph()
    {
        if (std::exchange(m_paragraphOpen, false))
            m_body += QStringLiteral("</p>");
        m_linesEndingTheParagraph = 0;
    }

    void writeEmptyLinesLeft()
    {
        if (m_emptyLinesLeft == 0)
            return;
        closeList();
        for (; m_emptyLinesLeft > 0; --m_emptyLinesLeft)
            startElement(QStringLiteral("<p style=\"margin:0\"><br /></p>"));
    }

    void closeList()
    {
        if (std::exchange(m_inList, false))
            m_body += QStringLiteral("</ul>");
    }

    QString m_body;
    QString m_paragraph;
    // The paragraph's text, without markup.
    QString m_paragraphText;
    QString m_openLink;
    bool m_inList = false;
    // The last paragraph written is not closed yet: empty lines after it
    // go in it.
    bool m_paragraphOpen = false;
    int m_linesEndingTheParagraph = 0;
    // Empty lines after no paragraph, not written yet.
    int m_emptyLinesLeft = 0;
};

} // namespace

namespace HtmlWriter {

QByteArray write(const StyledText &text, double bodySize, const ColorPalette &palette)
{
    if (text.isEmpty())
        return {};
    HtmlBuilder builder;
    for (const StyledRun &run : text.runs()) {
        builder.addRun(
            text.text(), run.start, run.start + run.length, spanStyle(run.style, bodySize, palette), run.style.link);
    }
    return builder.finish();
}

QByteArray write(const RichText &document)
{
    if (document.isEmpty())
        return {};
    HtmlBuilder builder;
    for (const RichTextRun &run : document.runs()) {
        builder.addRun(
            document.text(), run.start, run.start + run.length, spanStyle(run.attributes), run.attributes.link);
    }
    return builder.finish();
}

} // namespace HtmlWriter
