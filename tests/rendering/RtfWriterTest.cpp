#include "rendering/RtfWriter.h"
#include "rendering/ContentRenderer.h"
#include "rendering/RichTextFonts.h"
#include "testsupport/MissingPackage.h"

#include <QColor>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// One character with the attributes an RTF reader must keep.
struct ReadCharacter
{
    QChar character;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    QString color;

    friend bool operator==(const ReadCharacter &, const ReadCharacter &) = default;
};

void PrintTo(const ReadCharacter &c, std::ostream *out)
{
    *out << QString(c.character).toStdString() << (c.bold ? " bold" : "") << (c.italic ? " italic" : "")
         << (c.underline ? " underline" : "") << (c.strike ? " strike" : "") << " " << c.color.toStdString();
}

// Line breaks and spaces carry no attributes worth comparing: readers put
// them outside the styled spans.
bool isStyled(QChar c)
{
    return !c.isSpace();
}

// The label colour is left to the reader, whose automatic colour reads back
// as QTextDocument's black.
const QString automaticColor = QColor(Qt::black).name();

std::vector<ReadCharacter> expectedCharacters(const StyledText &styled)
{
    const ColorPalette palette = ColorPalette::light();
    std::vector<ReadCharacter> characters;
    for (const StyledRun &run : styled.runs()) {
        for (QChar c : QStringView(styled.text()).mid(run.start, run.length)) {
            if (!isStyled(c))
                continue;
            characters.push_back({c, RichTextFonts::isBold(run.style.font.weight), run.style.font.italic,
                run.style.underline, run.style.strikeThrough,
                run.style.foreground == SystemColor::Label ? automaticColor
                                                           : palette.color(run.style.foreground).name()});
        }
    }
    return characters;
}

// unrtf's HTML, read back through QTextDocument.
std::vector<ReadCharacter> readCharacters(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    std::vector<ReadCharacter> characters;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            for (QChar c : fragment.text()) {
                if (!isStyled(c))
                    continue;
                characters.push_back({c, format.fontWeight() >= QFont::Bold, format.fontItalic(),
                    format.fontUnderline(), format.fontStrikeOut(), format.foreground().color().name()});
            }
        }
    }
    return characters;
}

// Words of the text, so that readers' handling of spaces and line breaks
// does not matter.
QStringList words(const QString &text)
{
    QString spaced = text;
    for (QChar &c : spaced) {
        if (c.isSpace())
            c = u' ';
    }
    return spaced.split(u' ', Qt::SkipEmptyParts);
}

class RtfWriterThroughUnrtf : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
        if (m_unrtf.isEmpty())
            SKIP_FOR_MISSING_PACKAGE() << "unrtf is not installed (scripts/install-deps installs it)";
    }

    QString unrtfHtml(const QByteArray &rtf)
    {
        QTemporaryFile file;
        EXPECT_TRUE(file.open());
        file.write(rtf);
        file.close();
        QProcess unrtf;
        unrtf.start(m_unrtf, {QStringLiteral("--html"), file.fileName()});
        EXPECT_TRUE(unrtf.waitForFinished());
        EXPECT_EQ(unrtf.exitCode(), 0) << unrtf.readAllStandardError().toStdString();
        return QString::fromUtf8(unrtf.readAllStandardOutput());
    }

    void expectReadBack(const StyledText &styled, double bodySize)
    {
        const QString html = unrtfHtml(RtfWriter::write(styled, bodySize));
        QTextDocument document;
        document.setHtml(html);
        EXPECT_EQ(words(document.toPlainText()), words(styled.text()));
        EXPECT_EQ(readCharacters(html), expectedCharacters(styled));
    }

private:
    QString m_unrtf;
};

TEST_F(RtfWriterThroughUnrtf, KeepsTextEmphasisAndColoursOfMarkdown)
{
    expectReadBack(
        ContentRenderer::renderMarkdown(u"# Caf\u00e9 title\n"
                                        u"Some **bold**, *italic* and ***both*** with `code` \u2022 na\u00efve\n"
                                        u"> a {quoted} \\ line\n"
                                        u"- item ~~gone~~ __strong__",
            ContentRenderer::markdownFontSize),
        ContentRenderer::markdownFontSize);
}

TEST_F(RtfWriterThroughUnrtf, KeepsColoursOfHighlightedCode)
{
    expectReadBack(ContentRenderer::highlightCode(u"int main(void) { return \"\u00e9\"; } // end\n@attr 0x1F", u"c",
                       ContentRenderer::codeFontSize),
        ContentRenderer::codeFontSize);
}

TEST_F(RtfWriterThroughUnrtf, WritesLinksAsHyperlinkFields)
{
    const QString html = unrtfHtml(*ContentRenderer::markdownRTFData(u"see [site](https://example.com/a?b=c)", 13));
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=")));
    EXPECT_TRUE(html.contains(QStringLiteral("https://example.com/a?b=c")));
}

TEST(RtfWriter, GivesNoBytesForEmptyText)
{
    EXPECT_TRUE(RtfWriter::write(StyledText(), 12).isEmpty());
    EXPECT_EQ(ContentRenderer::codeRTFData(u"", u"swift", ContentRenderer::codeFontSize), std::nullopt);
    EXPECT_EQ(ContentRenderer::markdownRTFData(u"", ContentRenderer::markdownFontSize), std::nullopt);
    EXPECT_EQ(ContentRenderer::markdownRTFData(u"```\n```", ContentRenderer::markdownFontSize), std::nullopt);
}

TEST(RtfWriter, WritesPureAsciiWithEscapesAndBalancedGroups)
{
    TextStyle style;
    style.font.pointSize = 12.5;
    const QByteArray rtf = RtfWriter::write(StyledText(u"{a}\\b\t\u00e9\U0001F600\r\nx\ry\nz", style), 12);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
    EXPECT_TRUE(
        rtf.contains("{\\fs25 \\{a\\}\\\\b\\tab \\u233\\'3f\\u-10179\\'3f\\u-8704\\'3f\\par\nx\\par\ny\\par\nz}"))
        << rtf.toStdString();
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        EXPECT_LT(static_cast<unsigned char>(rtf[i]), 0x80);
        if (rtf[i] == '\\') {
            ++i; // an escaped brace or backslash
        } else if (rtf[i] == '{') {
            ++depth;
        } else if (rtf[i] == '}') {
            EXPECT_GE(--depth, 0);
        }
    }
    EXPECT_EQ(depth, 0);
}

TEST(RtfWriter, EndsOneParagraphForACrLfPairSplitBetweenRuns)
{
    StyledText styled(u"a\r", TextStyle {});
    TextStyle bold;
    bold.font.weight = FontWeight::Bold;
    styled.append(u"\nb", bold);
    EXPECT_EQ(RtfWriter::write(styled, 12).count("\\par\n"), 1);
}

TEST(RtfWriter, QuotesLinkTargetsSafely)
{
    TextStyle style;
    style.link = QStringLiteral("https://example.com/a\"b{c}\\ d\" \\fldinst");
    const QByteArray rtf = RtfWriter::write(StyledText(u"x", style), 12);
    const qsizetype open = rtf.indexOf("HYPERLINK \"");
    ASSERT_GE(open, 0);
    const qsizetype targetStart = open + 11;
    const qsizetype close = rtf.indexOf('"', targetStart);
    const QByteArray target = rtf.mid(targetStart, close - targetStart);
    EXPECT_EQ(rtf.mid(close, 3), "\"}}") << rtf.toStdString();
    EXPECT_FALSE(target.contains(' ')) << target.toStdString();
    EXPECT_FALSE(target.contains("\\fldinst")) << target.toStdString();
}

TEST(RtfWriter, WritesSizesInHalfPointsAndSemiboldAsBold)
{
    const QByteArray code = RtfWriter::write(ContentRenderer::highlightCode(u"return", u"swift", 12.5), 12);
    EXPECT_TRUE(code.contains("{\\f1\\fs25\\b\\cf1 return}")) << code.toStdString();
    const QByteArray heading = *ContentRenderer::markdownRTFData(u"# Big", ContentRenderer::markdownFontSize);
    EXPECT_TRUE(heading.contains("{\\fs40\\b Big}")) << heading.toStdString();
}

// What plain text has in common with the body (the proportional font, the
// body size, the label colour) is left to the document pasted into.
TEST(RtfWriter, LeavesTheBodyFontSizeAndColourToTheDocument)
{
    const QByteArray code = *ContentRenderer::codeRTFData(u"return x", u"swift", ContentRenderer::codeFontSize);
    EXPECT_TRUE(code.contains("{\\f1\\b\\cf1 return}{\\f1  x}")) << code.toStdString();
    const QByteArray text = *ContentRenderer::markdownRTFData(u"plain *it*", ContentRenderer::markdownFontSize);
    EXPECT_TRUE(text.contains("{plain }{\\i it}")) << text.toStdString();
}

// A paragraph mark is body text too: one of a size of its own would set the
// height of blank lines in a document of another size.
TEST(RtfWriter, LeavesTheSizeOfParagraphMarksBetweenBlocksToTheDocument)
{
    const QRegularExpression markAlone(QStringLiteral(R"(\{\\[^ {}]+ (\\par\n)+\})"));
    for (const char16_t *markdown : {u"one\n\ntwo", u"# Title\nbody", u"> quote\n- item", u"```\nx\n```\nafter"}) {
        const QByteArray rtf = *ContentRenderer::markdownRTFData(markdown, ContentRenderer::markdownFontSize);
        EXPECT_FALSE(QString::fromLatin1(rtf).contains(markAlone)) << rtf.toStdString();
    }
}

// A word processor gives text of the default font (\deff) that font, even
// where the table names only a generic family: LibreOffice showed pasted
// Markdown in a missing "sans-serif". Rendered text names no default, and no
// font 0 that a reader could take for one.
TEST(RtfWriter, DeclaresNoFontForTextLeftUnstyled)
{
    const QByteArray markdown
        = *ContentRenderer::markdownRTFData(u"- one\n- **two**", ContentRenderer::markdownFontSize);
    const QByteArray code = *ContentRenderer::codeRTFData(u"return x", u"swift", ContentRenderer::codeFontSize);
    for (const QByteArray &rtf : {markdown, code}) {
        EXPECT_FALSE(rtf.contains("\\deff")) << rtf.toStdString();
        EXPECT_FALSE(rtf.contains("{\\f0")) << rtf.toStdString();
        EXPECT_FALSE(rtf.contains("sans-serif")) << rtf.toStdString();
    }
    EXPECT_TRUE(code.contains("{\\f1\\fmodern\\fprq1\\fcharset0 monospace;}")) << code.toStdString();
    // A rich-text snippet written by the editor keeps its default font.
    RichText document;
    document.append(u"x", RichTextAttributes {});
    EXPECT_TRUE(RtfWriter::write(document).contains("\\deff0")) << RtfWriter::write(document).toStdString();
}

} // namespace
