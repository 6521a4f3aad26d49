#include "rendering/HtmlWriter.h"
#include "rendering/ContentRenderer.h"
#include "rendering/RichTextFonts.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One character with every attribute QTextDocument reads from our HTML.
struct ReadCharacter
{
    QChar character;
    QString family;
    double pointSize = 0;
    int weight = 0;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    QString foreground;
    QString background;
    QString href;

    friend bool operator==(const ReadCharacter &, const ReadCharacter &) = default;
};

void PrintTo(const ReadCharacter &c, std::ostream *out)
{
    *out << QString(c.character).toStdString() << " " << c.family.toStdString() << " " << c.pointSize << "pt w"
         << c.weight << (c.italic ? " italic" : "") << (c.underline ? " underline" : "") << (c.strike ? " strike" : "")
         << " " << c.foreground.toStdString() << " bg:" << c.background.toStdString() << " " << c.href.toStdString();
}

// Sizes are written rounded (20.15, not 20.150000000000002).
double hundredths(double pointSize)
{
    return std::round(pointSize * 100) / 100;
}

bool endsLine(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// What the receiving document decides reads back as no family, no size and
// QTextDocument's black.
const QString unsetColor = QColor(Qt::black).name();

std::vector<ReadCharacter> expectedCharacters(const StyledText &styled, double bodySize)
{
    const ColorPalette palette = ColorPalette::light();
    std::vector<ReadCharacter> characters;
    for (const StyledRun &run : styled.runs()) {
        const TextStyle &style = run.style;
        const TextFont &font = style.font;
        for (QChar c : QStringView(styled.text()).mid(run.start, run.length)) {
            if (endsLine(c))
                continue;
            characters.push_back(
                {c, font.family == FontFamily::System ? QString() : RichTextFonts::familyName(font.family),
                    hundredths(font.pointSize) == hundredths(bodySize) ? 0 : hundredths(font.pointSize),
                    int(font.weight), font.italic, style.underline, style.strikeThrough,
                    style.foreground == SystemColor::Label ? unsetColor : palette.color(style.foreground).name(),
                    style.background ? palette.color(*style.background).name() : QString(), style.link});
        }
    }
    return characters;
}

std::vector<ReadCharacter> readCharacters(const QTextDocument &document)
{
    std::vector<ReadCharacter> characters;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            const QBrush background = format.background();
            for (QChar c : it.fragment().text()) {
                characters.push_back({c, format.fontFamilies().toStringList().value(0),
                    hundredths(format.fontPointSize()), format.fontWeight(), format.fontItalic(),
                    format.fontUnderline(), format.fontStrikeOut(), format.foreground().color().name(),
                    background.style() == Qt::NoBrush ? QString() : background.color().name(), format.anchorHref()});
            }
        }
    }
    return characters;
}

QString withLineFeeds(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

const QString bullet = QStringLiteral("\u2022 ");

// A bullet item reads back as an item of a bulleted list, its bullet the
// list's mark and no text.
QString withoutBullets(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        if (line.startsWith(bullet))
            line.remove(0, bullet.size());
    }
    return lines.join(u'\n');
}

StyledText withoutBullets(const StyledText &styled)
{
    const QString &text = styled.text();
    StyledText stripped;
    for (const StyledRun &run : styled.runs()) {
        for (qsizetype i = run.start; i < run.start + run.length; ++i) {
            const qsizetype lineStart = i == 0 ? 0 : text.lastIndexOf(u'\n', i - 1) + 1;
            const bool inBullet
                = i - lineStart < bullet.size() && QStringView(text).sliced(lineStart).startsWith(bullet);
            if (!inBullet)
                stripped.append(QStringView(text).mid(i, 1), run.style);
        }
    }
    return stripped;
}

void expectReadBack(const StyledText &styled, double bodySize)
{
    QTextDocument document;
    document.setHtml(QString::fromUtf8(HtmlWriter::write(styled, bodySize)));
    EXPECT_EQ(document.toPlainText().toStdString(), withoutBullets(withLineFeeds(styled.text())).toStdString());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const bool isItem = block.textList() != nullptr;
        EXPECT_EQ(isItem, block.text().startsWith(u"item")) << block.text().toStdString();
        if (isItem) {
            EXPECT_EQ(block.textList()->format().style(), QTextListFormat::ListDisc);
        }
    }
    const std::vector<ReadCharacter> read = readCharacters(document);
    const std::vector<ReadCharacter> expected = expectedCharacters(withoutBullets(styled), bodySize);
    ASSERT_EQ(read.size(), expected.size());
    for (std::size_t i = 0; i < read.size(); ++i)
        ASSERT_EQ(read[i], expected[i]) << "character " << i;
}

TEST(HtmlWriter, ReadsBackIntoQTextDocumentWithEveryAttribute)
{
    expectReadBack(ContentRenderer::renderMarkdown(u"# Caf\u00e9 <title> & \"more\" %1 %2\n"
                                                   u"Some **bold**,  *italic*\tand ***both*** with `code`\n"
                                                   u"\n"
                                                   u"> a quote with [a link](https://example.com/a?b=1&c=%22x%22)\n"
                                                   u"- item ~~gone~~ \U0001F600\n"
                                                   u"```swift\nlet x = \"s\" // c\n```",
                       ContentRenderer::markdownFontSize),
        ContentRenderer::markdownFontSize);
}

TEST(HtmlWriter, KeepsIndentationAndEveryKindOfLineEnd)
{
    expectReadBack(ContentRenderer::highlightCode(
                       u"int  x;\r\n\tif (a) {}\r\n\r\n// done\rreturn 0;\n", u"c", ContentRenderer::codeFontSize),
        ContentRenderer::codeFontSize);
}

TEST(HtmlWriter, EndsOneLineForACrLfPairSplitBetweenRuns)
{
    StyledText styled(u"a\r", TextStyle {});
    TextStyle bold;
    bold.font.weight = FontWeight::Bold;
    styled.append(u"\nb", bold);
    QTextDocument document;
    document.setHtml(QString::fromUtf8(HtmlWriter::write(styled, 12)));
    EXPECT_EQ(document.toPlainText(), QStringLiteral("a\nb"));
}

// Chromium starts a new line for a pasted body that begins with white space.
TEST(HtmlWriter, StartsTheFirstParagraphRightAfterTheBody)
{
    EXPECT_TRUE(HtmlWriter::write(StyledText(u"one\ntwo", TextStyle {}), 12).contains("<body><p "));
}

// Mail composers and browsers take bullet items as a list of theirs; no
// style of Qt's own is there.
TEST(HtmlWriter, WritesBulletItemsAsAList)
{
    const QString html = QString::fromUtf8(HtmlWriter::write(
        ContentRenderer::renderMarkdown(u"intro\n- one\n- **two**\n\nafter", ContentRenderer::markdownFontSize),
        ContentRenderer::markdownFontSize));
    EXPECT_FALSE(html.contains(QStringLiteral("-qt-"))) << html.toStdString();
    EXPECT_FALSE(html.contains(u'\u2022')) << html.toStdString();
    const qsizetype list = html.indexOf(QStringLiteral("<ul"));
    ASSERT_GE(list, 0) << html.toStdString();
    EXPECT_EQ(html.count(QStringLiteral("<ul")), 1) << html.toStdString();
    EXPECT_EQ(html.count(QStringLiteral("<li")), 2) << html.toStdString();
    EXPECT_LT(html.indexOf(QStringLiteral(">intro<")), list);
    EXPECT_GT(html.indexOf(QStringLiteral("</ul>")), html.indexOf(QStringLiteral("two")));
    EXPECT_LT(html.indexOf(QStringLiteral("</ul>")), html.indexOf(QStringLiteral("<br />")));

    QTextDocument document;
    document.setHtml(html);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("intro\none\ntwo\n\nafter"));
}

// Empty lines take forms that browsers and QTextDocument read alike: line
// feeds kept inside the paragraph before them, or line breaks opening the
// paragraph after them; never a style of Qt's own. (An empty paragraph of a
// line break alone, which QTextDocument reads as two lines, is left for
// empty lines between lists or after one at the end.)
TEST(HtmlWriter, WritesEmptyLinesInFormsBrowsersAndQtReadAlike)
{
    struct Case
    {
        const char16_t *text;
        // What the HTML holds for the empty lines.
        const char *written;
    };
    const QList<Case> cases {
        {u"a\n\nb", ">a\n\n</p>"},
        {u"a\n\n\nb", ">a\n\n\n</p>"},
        {u"a\n", ">a\n\n</p>"},
        {u"\n\na", "><br /><br />a</p>"},
        {u"intro\n\n- one", ">intro\n\n</p>\n<ul"},
        {u"- one\n\nafter", "</ul>\n<p style=\"margin:0;white-space:pre-wrap\"><br />after</p>"},
    };
    for (const Case &c : cases) {
        const StyledText rendered
            = ContentRenderer::renderMarkdown(QString::fromUtf16(c.text), ContentRenderer::markdownFontSize);
        const QString html = QString::fromUtf8(HtmlWriter::write(rendered, ContentRenderer::markdownFontSize));
        EXPECT_TRUE(html.contains(QString::fromUtf8(c.written))) << html.toStdString();
        EXPECT_FALSE(html.contains(QStringLiteral("-qt-"))) << html.toStdString();
        QTextDocument document;
        document.setHtml(html);
        EXPECT_EQ(document.toPlainText().toStdString(), withoutBullets(rendered.text()).toStdString())
            << html.toStdString();
    }
}

TEST(HtmlWriter, GivesNoBytesForEmptyText)
{
    EXPECT_TRUE(HtmlWriter::write(StyledText(), 12).isEmpty());
    EXPECT_TRUE(HtmlWriter::write(RichText()).isEmpty());
}

} // namespace
