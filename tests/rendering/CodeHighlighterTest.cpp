#include "RunDescription.h"

#include "rendering/ContentRenderer.h"

#include <gtest/gtest.h>
#include <iostream>

namespace {

TextStyle codeBase()
{
    TextStyle style;
    style.font = {FontFamily::Monospaced, ContentRenderer::codeFontSize, FontWeight::Regular, false};
    return style;
}

std::vector<std::string> highlighted(const QString &code, std::optional<QStringView> language)
{
    return describeRuns(ContentRenderer::highlightCode(code, language, ContentRenderer::codeFontSize), codeBase());
}

struct SampleCase
{
    const char16_t *language;
    QString code;
    std::vector<std::string> runs;
};

TEST(CodeHighlighter, PrintSamples)
{
    const std::pair<const char16_t *, QString> samples[] = {
        {u"swift", QStringLiteral("@MainActor func greet(_ name: String) -> Int { return \"return\".count + 1_000.5 } // done")},
        {u"javascript", QStringLiteral("const s = 'it\\'s' + `t`; // c")},
        {u"typescript", QStringLiteral("interface Point { x: number } /* note */")},
        {u"python", QStringLiteral("def f(x): return True  # true")},
        {u"bash", QStringLiteral("echo \"$HOME\" # home")},
        {u"json", QStringLiteral("{\"a\": true, \"b\": null, \"c\": 1.5}")},
        {u"html", QStringLiteral("<!-- c --><div class=\"x\">Hi</div>")},
        {u"css", QStringLiteral(".a { color: #fff; } # no")},
        {u"sql", QStringLiteral("select Name from t -- all\n/* x */")},
        {u"go", QStringLiteral("func main() { fmt.Println(\"hi\") }")},
        {u"rust", QStringLiteral("fn main() { let mut v = Vec::new(); }")},
        {u"c", QStringLiteral("int main(void) { return 0; } // end")},
        {u"java", QStringLiteral("public static void main(String[] args) {}")},
        {u"kotlin", QStringLiteral("fun f(): Int { val x = null; return 0 }")},
        {u"csharp", QStringLiteral("public string Name => $\"{x}\";")},
        {u"ruby", QStringLiteral("def f; nil; end # bye")},
        {u"php", QStringLiteral("<?php echo $x; // one\n# two")},
        {u"yaml", QStringLiteral("key: yes # on")},
        {u"plain", QStringLiteral("print('a') \"b\" // c")},
    };
    for (const auto &[language, code] : samples) {
        std::string out = "{u\"" + QString::fromUtf16(language).toStdString() + "\", ...\n  {";
        for (const std::string &run : highlighted(code, QStringView(language)))
            out += "\"" + run + "\", ";
        std::cout << out << "}}\n";
    }
}

} // namespace
