#include "expansion/RenderedContent.h"
#include "rendering/RtfWriter.h"
#include "testsupport/SnippetFixtures.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// The character formats of the HTML as a Qt rich-text field reads it, one
// line per fragment: "text [bold] [italic] [family] [size] [colour]".
QStringList readFragments(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    QStringList fragments;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            QStringList line {it.fragment().text()};
            if (format.fontWeight() >= QFont::Bold)
                line << QStringLiteral("bold");
            if (format.fontItalic())
                line << QStringLiteral("italic");
            line << format.fontFamilies().toStringList();
            if (format.hasProperty(QTextFormat::FontPointSize))
                line << QString::number(format.fontPointSize()) + QStringLiteral("pt");
            if (format.hasProperty(QTextFormat::ForegroundBrush))
                line << format.foreground().color().name();
            fragments << line.join(u' ');
        }
    }
    return fragments;
}

Snippet richSnippet(const QByteArray &rtf)
{
    Snippet snippet = SnippetFixtures::snippet(QStringLiteral(";rich"), QStringLiteral("plain words"));
    snippet.contentType = ContentType::RichText;
    snippet.richTextData = rtf;
    return snippet;
}

TEST(RenderedContent, ARichTextSnippetGoesOutAsItsRtfHtmlAndText)
{
    RichText document(u"Plain ", RichTextAttributes());
    RichTextAttributes bold;
    bold.bold = true;
    document.append(u"bold", bold);
    RichTextAttributes chosen;
    chosen.family = QStringLiteral("DejaVu Serif");
    chosen.halfPoints = 36;
    chosen.italic = true;
    chosen.foreground = qRgb(0xcc, 0x00, 0x00);
    document.append(u" red", chosen);
    const QByteArray rtf = RtfWriter::write(document);

    const RichTextContent content = richTextSnippetContent(richSnippet(rtf));

    EXPECT_EQ(content.rtf, rtf);
    EXPECT_EQ(content.plainText, QStringLiteral("plain words"));
    // The editor's default font and the automatic colour are left to the
    // document the text lands in; what the user chose is said.
    EXPECT_EQ(readFragments(content.html),
        (QStringList {QStringLiteral("Plain "), QStringLiteral("bold bold"),
            QStringLiteral(" red italic DejaVu Serif 18pt #cc0000")}));
}

TEST(RenderedContent, AnUnreadableRichTextSnippetStillGoesOutAsRtfAndText)
{
    const QByteArray broken = "{\\rtf1 {\\b unclosed";
    const RichTextContent content = richTextSnippetContent(richSnippet(broken));
    EXPECT_EQ(content.rtf, broken);
    EXPECT_TRUE(content.html.isEmpty());
    EXPECT_EQ(content.plainText, QStringLiteral("plain words"));
}

// Markdown's body text takes the font, size and colour of the field it
// lands in; only what the markup asks for is said.
TEST(RenderedContent, MarkdownLeavesUnstyledTextToTheDocument)
{
    Snippet snippet = SnippetFixtures::snippet(QStringLiteral(";md"), QString());
    snippet.contentType = ContentType::Markdown;
    const std::optional<RichTextContent> content = renderedRichText(snippet, QStringLiteral("**Bold** and *italic*"));
    ASSERT_TRUE(content);
    EXPECT_EQ(readFragments(content->html),
        (QStringList {QStringLiteral("Bold bold"), QStringLiteral(" and "), QStringLiteral("italic italic")}));
    // Body text at 13 pt would say \fs26.
    EXPECT_FALSE(content->rtf.contains("\\fs26")) << content->rtf.toStdString();
    EXPECT_FALSE(content->rtf.contains("\\cf")) << content->rtf.toStdString();
}

} // namespace
