#include "RunDescription.h"

#include "rendering/ContentRenderer.h"

#include <gtest/gtest.h>

namespace {

using Runs = std::vector<std::string>;

TextStyle codeBase()
{
    TextStyle style;
    style.font = {FontFamily::Monospaced, ContentRenderer::codeFontSize, FontWeight::Regular, false};
    return style;
}

Runs highlighted(const QString &code, std::optional<QStringView> language)
{
    return describeRuns(ContentRenderer::highlightCode(code, language, ContentRenderer::codeFontSize), codeBase());
}

struct HighlightCase
{
    std::optional<const char16_t *> language;
    QString code;
    Runs runs;
};

void expectRuns(const HighlightCase &c)
{
    const std::optional<QStringView> language
        = c.language ? std::optional<QStringView>(QStringView(*c.language)) : std::nullopt;
    EXPECT_EQ(highlighted(c.code, language), c.runs)
        << (c.language ? QString::fromUtf16(*c.language).toStdString() : "(no word)") << ": " << c.code.toStdString();
}

TEST(CodeHighlighter, ColoursOneSamplePerLanguageRunByRun)
{
    const HighlightCase cases[] = {
        {u"swift",
            QStringLiteral(
                R"(@MainActor func greet(_ name: String) -> Int { return "return".count + 1_000.5 } // done)"),
            {"@MainActor|orange", " ", "func|semibold pink", " ", "greet|blue", "(_ name: ", "String|teal", ") -> ",
                "Int|teal", " { ", "return|semibold pink", " ", "\"|red", "return|semibold red", "\"|red", ".count + ",
                "1_000.5|purple", " } ", "// done|italic green"}},
        {u"javascript", QStringLiteral(R"(const s = 'it\'s' + `t`; // c)"),
            {"const|semibold pink", " s = ", R"('it\'s'|red)", " + ", "`t`|red", "; ", "// c|italic green"}},
        {u"typescript", QStringLiteral("interface Point { x: number } /* note */"),
            {"interface|semibold pink", " ", "Point|teal", " { x: number } ", "/* note */|italic green"}},
        {u"python", QStringLiteral("def f(x): return True  # true"),
            {"def|semibold pink", " ", "f|blue", "(x): ", "return|semibold pink", " ", "True|semibold pink", "  ",
                "# true|italic green"}},
        {u"bash", QStringLiteral(R"(echo "$HOME" # home)"),
            {"echo|semibold pink", " ", "\"$HOME\"|red", " ", "# home|italic green"}},
        {u"json", QStringLiteral(R"({"a": true, "b": null, "c": 1.5})"),
            {"{", "\"a\"|red", ": ", "true|semibold pink", ", ", "\"b\"|red", ": ", "null|semibold pink", ", ",
                "\"c\"|red", ": ", "1.5|purple", "}"}},
        {u"html", QStringLiteral(R"(<!-- c --><div class="x">Hi</div>)"),
            {"<!-- c -->|italic green", "<div class=|semibold pink", "\"x\"|semibold red", ">|semibold pink", "Hi|teal",
                "</div>|semibold pink"}},
        {u"css", QStringLiteral(".a { color: #fff; } # no"),
            {".a { ", "color|semibold pink", ": ", "#fff|orange", "; } # no"}},
        {u"sql", QStringLiteral("select Name from t -- all\n/* x */"),
            {"select|semibold pink", " ", "Name|teal", " ", "from|semibold pink", " t ", "-- all|italic green", "\n",
                "/* x */|italic green"}},
        {u"go", QStringLiteral(R"(func main() { fmt.Println("hi") })"),
            {"func|semibold pink", " ", "main|blue", "() { fmt.", "Println|teal", "(", "\"hi\"|red", ") }"}},
        {u"rust", QStringLiteral("fn main() { let mut v = Vec::new(); }"),
            {"fn|semibold pink", " ", "main|blue", "() { ", "let|semibold pink", " ", "mut|semibold pink",
                " v = ", "Vec|teal", "::", "new|blue", "(); }"}},
        {u"c", QStringLiteral("int main(void) { return 0; } // end"),
            {"int|semibold pink", " ", "main|blue", "(", "void|semibold pink", ") { ", "return|semibold pink", " ",
                "0|purple", "; } ", "// end|italic green"}},
        {u"java", QStringLiteral("public static void main(String[] args) {}"),
            {"public|semibold pink", " ", "static|semibold pink", " ", "void|semibold pink", " ", "main|blue", "(",
                "String|teal", "[] args) {}"}},
        {u"kotlin", QStringLiteral("fun f(): Int { val x = null; return 0 }"),
            {"fun|semibold pink", " ", "f|blue", "(): ", "Int|teal", " { ", "val|semibold pink",
                " x = ", "null|semibold pink", "; ", "return|semibold pink", " ", "0|purple", " }"}},
        {u"csharp", QStringLiteral(R"(public string Name => $"{x}";)"),
            {"public|semibold pink", " ", "string|semibold pink", " ", "Name|teal", " => $", "\"{x}\"|red", ";"}},
        {u"ruby", QStringLiteral("def f; nil; end # bye"),
            {"def|semibold pink", " f; ", "nil|semibold pink", "; ", "end|semibold pink", " ", "# bye|italic green"}},
        {u"php", QStringLiteral("<?php echo $x; // one\n# two"),
            {"<?php ", "echo|semibold pink", " $x; ", "// one|italic green", "\n", "# two|italic green"}},
        {u"yaml", QStringLiteral("key: yes # on"), {"key: ", "yes|semibold pink", " ", "# on|italic green"}},
        {u"plain", QStringLiteral(R"(print('a') "b" // c)"),
            {"print|blue", "('a') ", "\"b\"|red", " ", "// c|italic green"}},
    };
    for (const HighlightCase &c : cases)
        expectRuns(c);
}

TEST(CodeHighlighter, PaintsEdgeCasesOfThePasses)
{
    const HighlightCase cases[] = {
        // No word detects the language; "auto" does the same.
        {std::nullopt, QStringLiteral(R"({"a": null})"), {"{", "\"a\"|red", ": ", "null|semibold pink", "}"}},
        {u" Auto ", QStringLiteral("def f(x): pass"),
            {"def|semibold pink", " ", "f|blue", "(x): ", "pass|semibold pink"}},
        // "plain" detects nothing: no keywords, no single-quoted or backtick strings.
        {u"plain", QStringLiteral("let x = 'a' + `b` @A #b /* c */"),
            {"let x = 'a' + `b` ", "@A|orange", " ", "#b|orange", " ", "/* c */|italic green"}},
        {u"sql", QStringLiteral("SELECT a FROM b"), {"SELECT|semibold pink", " a ", "FROM|semibold pink", " b"}},
        {u"python", QStringLiteral("x = true"), {"x = true"}},
        {u"swift", QStringLiteral("print(x)"), {"print|blue", "(x)"}},
        {u"swift", QStringLiteral("print (x)"), {"print|blue", " (x)"}},
        {u"c", QStringLiteral("0xFF_FF + 1_000.5 + x2 + 0b1010"),
            {"0xFF_FF|purple", " + ", "1_000.5|purple", " + x2 + ", "0b1010|purple"}},
        {u"css", QStringLiteral("# a"), {"# a"}},
        {u"json", QStringLiteral("[1] # a"), {"[", "1|purple", "] # a"}},
        {u"ruby", QStringLiteral("x # a\ny"), {"x ", "# a|italic green", "\ny"}},
        // A line comment stops before a CR LF line end, as before a bare LF.
        {u"c", QStringLiteral("x // a\r\ny"), {"x ", "// a|italic green", "\r\ny"}},
        // An unterminated block comment leaves the rest unpainted.
        {u"c", QStringLiteral("x /* a\nb"), {"x /* a\nb"}},
        {u"c", QStringLiteral("/* a\nb */ x"), {"/* a\nb */|italic green", " x"}},
        // A keyword inside a string is red; inside a comment, green.
        {u"swift", QStringLiteral("\"if\" // if"), {"\"|red", "if|semibold red", "\"|red", " ", "// if|italic green"}},
        // A string cannot run over an escaped line break.
        {u"javascript", QStringLiteral("'a\\\nb'"), {"'a\\\nb'"}},
    };
    for (const HighlightCase &c : cases)
        expectRuns(c);
}

TEST(CodeHighlighter, EmptyCodeGivesEmptyText)
{
    const StyledText styled = ContentRenderer::highlightCode(u"", u"swift", ContentRenderer::codeFontSize);
    EXPECT_TRUE(styled.isEmpty());
    EXPECT_TRUE(styled.runs().empty());
}

TEST(CodeHighlighter, LongStringsAndCommentsArePaintedWhole)
{
    // Well beyond the sizes at which a per-character backtracking pattern
    // exhausts the matcher's stack.
    const QString body(200'000, u'x');
    for (const auto &[code, color] : {std::pair {u'"' + body + u'"', std::string("red")},
             std::pair {"/*" + body + "*/", std::string("italic green")}}) {
        const Runs runs = highlighted(code, u"c");
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_TRUE(runs.front().ends_with("|" + color)) << runs.front().substr(0, 10);
    }
}

} // namespace
