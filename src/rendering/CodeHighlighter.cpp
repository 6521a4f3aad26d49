#include "rendering/CodeHighlighter.h"

#include "rendering/CodeKeywords.h"

#include "base/IcuRegex.h"
#include "base/IcuString.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace {

enum class CodeFont : std::uint8_t {
    Regular,
    Strong, // keywords and tags
    Comment,
};

struct HighlightPass
{
    std::unique_ptr<const icu::RegexPattern> pattern;
    int group = 0;
    SystemColor color = SystemColor::Label;
    std::optional<CodeFont> font;
};

using HighlightPasses = std::vector<HighlightPass>;

void addPass(HighlightPasses &passes, QStringView expression, SystemColor color,
             std::optional<CodeFont> font = std::nullopt, std::uint32_t flags = 0, int group = 0)
{
    // A pass whose expression does not compile is left out.
    if (auto pattern = IcuRegex::compile(expression, flags))
        passes.push_back({std::move(pattern), group, color, font});
}

QString keywordExpression(const QStringList &keywords)
{
    QStringList escaped;
    escaped.reserve(keywords.size());
    for (const QString &keyword : keywords) {
        QString literal;
        for (QChar c : keyword) {
            if (!c.isLetterOrNumber() && c != u'_')
                literal += u'\\';
            literal += c;
        }
        escaped.append(literal);
    }
    return QStringLiteral("\\b(?:") + escaped.join(u'|') + QStringLiteral(")\\b");
}

void addCommentPasses(HighlightPasses &passes, CodeLanguage language)
{
    // Line comments run to the end of their line; "$" ends every line.
    const auto lineComment = [&](QStringView expression) {
        addPass(passes, expression, SystemColor::Green, CodeFont::Comment, UREGEX_MULTILINE);
    };
    const auto blockComment = [&] { addPass(passes, uR"(/\*[\s\S]*?\*/)", SystemColor::Green, CodeFont::Comment); };
    switch (language) {
    case CodeLanguage::Python:
    case CodeLanguage::Bash:
    case CodeLanguage::Ruby:
    case CodeLanguage::Yaml:
        lineComment(u"#.*$");
        break;
    case CodeLanguage::Html:
        addPass(passes, uR"(<!--[\s\S]*?-->)", SystemColor::Green, CodeFont::Comment);
        break;
    case CodeLanguage::Sql:
        lineComment(u"--.*$");
        blockComment();
        break;
    case CodeLanguage::Php:
        lineComment(u"(?://|#).*$");
        blockComment();
        break;
    default:
        lineComment(u"//.*$");
        blockComment();
        break;
    }
}

HighlightPasses makePasses(CodeLanguage language)
{
    HighlightPasses passes;
    addPass(passes, uR"(\b(?:0x[0-9a-fA-F_]+|0b[01_]+|\d[\d_]*(?:\.[\d_]+)?)\b)", SystemColor::Purple);
    addPass(passes, uR"(\b([a-zA-Z_][a-zA-Z0-9_]*)\s*(?=\())", SystemColor::Blue, std::nullopt, 0, 1);
    addPass(passes, uR"(\b[A-Z][a-zA-Z0-9_]*\b)", SystemColor::Teal);
    if (const QStringList keywords = codeKeywords(language); !keywords.isEmpty()) {
        const std::uint32_t flags = language == CodeLanguage::Sql ? UREGEX_CASE_INSENSITIVE : 0;
        addPass(passes, keywordExpression(keywords), SystemColor::Pink, CodeFont::Strong, flags);
    }
    if (language == CodeLanguage::Html)
        addPass(passes, uR"(</?[a-zA-Z0-9_\-:]+(?:\s+[^>]*)?>)", SystemColor::Pink, CodeFont::Strong);
    addPass(passes, uR"((?:@[a-zA-Z_][a-zA-Z0-9_]*|#[a-zA-Z_][a-zA-Z0-9_]*))", SystemColor::Orange);
    // Quoted strings: an opening quote, then runs of ordinary characters and
    // backslash escapes, then the closing quote. Written with the ordinary
    // run outside the loop (rather than one alternation per character) so
    // that the matcher keeps one backtrack frame per escape, not per
    // character: long strings neither slow down nor exhaust the match stack.
    addPass(passes, uR"("[^"\\]*(?:\\.[^"\\]*)*")", SystemColor::Red);
    if (language != CodeLanguage::Plain) {
        addPass(passes, uR"('[^'\\]*(?:\\.[^'\\]*)*')", SystemColor::Red);
        addPass(passes, uR"(`[^`\\]*(?:\\.[^`\\]*)*`)", SystemColor::Red);
    }
    addCommentPasses(passes, language);
    return passes;
}

// Every language's passes, compiled once and shared by all threads.
const HighlightPasses &passesFor(CodeLanguage language)
{
    static const std::array<HighlightPasses, 20> all = [] {
        std::array<HighlightPasses, 20> result;
        for (CodeLanguage each : CodeLanguage::allCases())
            result[each] = makePasses(each);
        return result;
    }();
    return all[language];
}

} // namespace

namespace CodeHighlighter {

StyledText highlight(QStringView code, CodeLanguage language, double pointSize)
{
    const qsizetype length = code.size();
    std::vector<SystemColor> colors(length, SystemColor::Label);
    std::vector<CodeFont> fonts(length, CodeFont::Regular);

    const icu::UnicodeString text = icuAlias(code);
    for (const HighlightPass &pass : passesFor(language)) {
        IcuRegex::forEachMatch(*pass.pattern, text, pass.group, [&](qsizetype start, qsizetype end) {
            std::fill(colors.begin() + start, colors.begin() + end, pass.color);
            if (pass.font)
                std::fill(fonts.begin() + start, fonts.begin() + end, *pass.font);
        });
    }

    const TextFont regular {FontFamily::Monospaced, pointSize, FontWeight::Regular, false};
    const std::array<TextFont, 3> fontFor = {regular, regular.withWeight(FontWeight::Semibold), regular.italicized()};
    StyledText result;
    qsizetype runStart = 0;
    for (qsizetype i = 1; i <= length; ++i) {
        if (i < length && colors[i] == colors[runStart] && fonts[i] == fonts[runStart])
            continue;
        TextStyle style;
        style.font = fontFor[std::size_t(fonts[runStart])];
        style.foreground = colors[runStart];
        result.append(code.mid(runStart, i - runStart), style);
        runStart = i;
    }
    return result;
}

} // namespace CodeHighlighter
