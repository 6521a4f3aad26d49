#include "RunDescription.h"

#include "rendering/ContentRenderer.h"

#include <gtest/gtest.h>

namespace {

using Runs = std::vector<std::string>;

TextStyle bodyBase()
{
    TextStyle style;
    style.font = {FontFamily::System, ContentRenderer::markdownFontSize, FontWeight::Regular, false};
    return style;
}

Runs rendered(const QString &markdown)
{
    return describeRuns(ContentRenderer::renderMarkdown(markdown, ContentRenderer::markdownFontSize), bodyBase());
}

struct MarkdownCase
{
    QString markdown;
    Runs runs;
};

void expectCases(std::initializer_list<MarkdownCase> cases)
{
    for (const MarkdownCase &c : cases)
        EXPECT_EQ(rendered(c.markdown), c.runs) << c.markdown.toStdString();
}

TEST(MarkdownRenderer, RendersEachKindOfLine)
{
    expectCases({
        {QStringLiteral("# Title"), {"Title|20.15pt bold"}},
        {QStringLiteral("## Two"), {"Two|17.55pt bold"}},
        {QStringLiteral("### Three"), {"Three|15.6pt bold"}},
        {QStringLiteral("#### Four"), {"Four|14.3pt bold"}},
        {QStringLiteral("##### Small"), {"Small|bold"}},
        {QStringLiteral("######   Six \t"), {"Six|bold"}},
        {QStringLiteral("####### Seven"), {"####### Seven"}},
        {QStringLiteral("#NoSpace"), {"#NoSpace"}},
        {QStringLiteral("#\tTab"), {"#\tTab"}},
        {QStringLiteral(" # Indented"), {" # Indented"}},
        {QStringLiteral("# Title with *emphasis*"), {"Title with |20.15pt bold", "emphasis|20.15pt bold italic"}},
        {QStringLiteral("> quoted *word*"), {"quoted word|italic secondary"}},
        {QStringLiteral("  >plain `code`"), {"plain |italic secondary", "code|mono 12.5pt secondary bg:quaternary"}},
        {QStringLiteral("- item"), {"\u2022 item"}},
        {QStringLiteral("\t* star"), {"\u2022 star"}},
        {QStringLiteral("    + nested **bold**"), {"\u2022 nested ", "bold|bold"}},
        {QStringLiteral("- "), {"- "}},
        {QStringLiteral("* not italic*"), {"\u2022 not italic*"}},
        {QStringLiteral("1. first"), {"1. first"}},
        {QStringLiteral("  indented paragraph  "), {"  indented paragraph  "}},
        {QStringLiteral("![alt](https://example.com/i.png)"),
            {"!", "alt|link underline link:https://example.com/i.png"}},
    });
}

TEST(MarkdownRenderer, RendersInlineMarkupWithoutNesting)
{
    expectCases({
        {QStringLiteral("a `b` c"), {"a ", "b|mono 12.5pt pink bg:quaternary", " c"}},
        {QStringLiteral("``"), {}},
        {QStringLiteral("a `b"), {"a `b"}},
        {QStringLiteral("[site](https://example.com/a)"), {"site|link underline link:https://example.com/a"}},
        {QStringLiteral("[site]( https://example.com/a\t)"), {"site|link underline link:https://example.com/a"}},
        {QStringLiteral("[site]()"), {"site|link underline"}},
        {QStringLiteral("[site] (x)"), {"[site] (x)"}},
        {QStringLiteral("**bold** and __bold__"), {"bold|bold", " and ", "bold|bold"}},
        {QStringLiteral("*it* and _it_"), {"it|italic", " and ", "it|italic"}},
        {QStringLiteral("***both***"), {"both|bold italic"}},
        {QStringLiteral("snake_case_name"), {"snake", "case|italic", "name"}},
        {QStringLiteral("a * b"), {"a * b"}},
        {QStringLiteral("a ** b"), {"a ** b"}},
        {QStringLiteral("~~gone~~"), {"gone|secondary strike"}},
        {QStringLiteral("**open without close"), {"**open without close"}},
        {QStringLiteral("**a *b* c**"), {"a *b* c|bold"}},
        {QStringLiteral("`**no**` [*x*](y)"),
            {"**no**|mono 12.5pt pink bg:quaternary", " ", "*x*|link underline link:y"}},
    });
}

TEST(MarkdownRenderer, ColoursFencedCodeByItsWordOnly)
{
    const std::string swiftLet = "let|mono 12.5pt semibold pink";
    expectCases({
        {QStringLiteral("```swift\nlet x = 1\n```"), {swiftLet, " x = |mono 12.5pt", "1|mono 12.5pt purple"}},
        {QStringLiteral(" ``` auto \nlet x\n```trailing ignored"), {swiftLet, " x|mono 12.5pt"}},
        // No word means plain, not detection; without a closing fence the
        // block runs to the end.
        {QStringLiteral("```\nlet x\n"), {"let x\n|mono 12.5pt"}},
        {QStringLiteral("```\n  # not a heading\n\n```\nafter"), {"  # not a heading\n|mono 12.5pt", "\nafter"}},
        {QStringLiteral("```\n```"), {}},
    });
}

TEST(MarkdownRenderer, SeparatesBlocksWithOneUnstyledLineFeed)
{
    expectCases({
        {QString(), {}},
        {QStringLiteral("a\nb"), {"a\nb"}},
        {QStringLiteral("a\n\nb"), {"a\n\nb"}},
        {QStringLiteral("a\n"), {"a\n"}},
        {QStringLiteral("# H\n```\nx\n```\ny"), {"H|20.15pt bold", "\n", "x|mono 12.5pt", "\ny"}},
    });
}

TEST(MarkdownRenderer, TreatsCrLfAndCrLikeLf)
{
    const QString lf = QStringLiteral("# Head\n- item\n\n```c\nint x;\n```\n> q");
    const StyledText expected = ContentRenderer::renderMarkdown(lf, ContentRenderer::markdownFontSize);
    QString crlf = lf;
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QString cr = lf;
    cr.replace(u'\n', u'\r');
    QString mixed = lf;
    mixed.replace(QStringLiteral("- item\n"), QStringLiteral("- item\r\n"))
        .replace(QStringLiteral("x;\n"), QStringLiteral("x;\r"));
    for (const QString &text : {crlf, cr, mixed})
        EXPECT_EQ(ContentRenderer::renderMarkdown(text, ContentRenderer::markdownFontSize), expected);
}

TEST(MarkdownRenderer, KeepsCodeAtElevenPointsOrMore)
{
    const StyledText small = ContentRenderer::renderMarkdown(u"`a`\n```\nb\n```", 10.0);
    ASSERT_EQ(small.runs().size(), 3u);
    EXPECT_EQ(small.runs()[0].style.font.pointSize, 11.0);
    EXPECT_EQ(small.runs()[2].style.font.pointSize, 11.0);
}

} // namespace
