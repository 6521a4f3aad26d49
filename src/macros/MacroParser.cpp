#include "macros/MacroParser.h"

#include "base/UnicodeText.h"
#include "base/IcuRegex.h"
#include "macros/ClusterText.h"
#include "macros/MacroBodyScanner.h"
#include "macros/MacroText.h"

#include <QStringLiteral>

#include <functional>

namespace {

using Token = MacroBodyScanner::Token;

Token tokenOf(QStringView cluster)
{
    if (cluster == u"\r\n")
        return Token::LineFeed; // one character, but it still ends a line comment
    if (cluster.size() != 1)
        return Token::Other;
    switch (cluster.front().unicode()) {
    case u'{':
        return Token::OpenBrace;
    case u'}':
        return Token::CloseBrace;
    case u'"':
        return Token::DoubleQuote;
    case u'\'':
        return Token::Apostrophe;
    case u'`':
        return Token::GraveAccent;
    case u'/':
        return Token::Slash;
    case u'*':
        return Token::Star;
    case u'\\':
        return Token::Backslash;
    case u'\n':
        return Token::LineFeed;
    default:
        return Token::Other;
    }
}

// Script bodies ("{{js:...}}", "{{javascript:...}}") are scanned as code so that
// braces in their strings and comments do not close the macro.
bool opensCode(const ClusterText &clusters, qsizetype bodyStart)
{
    const qsizetype lookEnd = qMin(clusters.count(), bodyStart + 11);
    const QString head = UnicodeText::toLower(clusters.span(bodyStart, lookEnd));
    return head.startsWith(u"js:") || head.startsWith(u"javascript:");
}

using ArgumentReader = std::function<std::optional<MacroType>(const std::optional<QString> &)>;

template<typename Kind>
ArgumentReader fixed()
{
    return [](const std::optional<QString> &) { return MacroType(Kind{}); };
}

template<typename Kind>
ArgumentReader withFormat()
{
    return [](const std::optional<QString> &argument) { return MacroType(Kind{argument}); };
}

// Macros whose single argument is required; "nonEmpty" also refuses "".
template<typename Kind>
ArgumentReader requiredArgument(bool nonEmpty = false)
{
    return [nonEmpty](const std::optional<QString> &argument) -> std::optional<MacroType> {
        if (!argument || (nonEmpty && argument->isEmpty()))
            return std::nullopt;
        return MacroType(Kind{*argument});
    };
}

template<MacroType (*Reader)(const std::optional<QString> &)>
ArgumentReader always()
{
    return [](const std::optional<QString> &argument) { return std::optional<MacroType>(Reader(argument)); };
}

const QHash<QString, ArgumentReader> &keywordTable()
{
    static const QHash<QString, ArgumentReader> table = [] {
        const ArgumentReader selectedText = fixed<Macro::SelectedText>();
        const ArgumentReader conditionalElseIf = requiredArgument<Macro::ConditionalElseIf>(true);
        const ArgumentReader conditionalEnd = fixed<Macro::ConditionalEnd>();
        const ArgumentReader javascript = requiredArgument<Macro::Javascript>();
        return QHash<QString, ArgumentReader>{
            {QStringLiteral("date"),
             [](const std::optional<QString> &argument) { return MacroType(Macro::Date{argument, std::nullopt}); }},
            {QStringLiteral("time"), withFormat<Macro::Time>()},
            {QStringLiteral("today"), withFormat<Macro::Today>()},
            {QStringLiteral("tomorrow"), withFormat<Macro::Tomorrow>()},
            {QStringLiteral("yesterday"), withFormat<Macro::Yesterday>()},
            {QStringLiteral("now"), withFormat<Macro::Now>()},
            {QStringLiteral("clipboard"), fixed<Macro::Clipboard>()},
            {QStringLiteral("selected"), selectedText},
            {QStringLiteral("selection"), selectedText},
            {QStringLiteral("selected-text"), selectedText},
            {QStringLiteral("cursor"), fixed<Macro::Cursor>()},
            {QStringLiteral("uuid"), fixed<Macro::Uuid>()},
            {QStringLiteral("input"), always<&MacroParser::parseInput>()},
            {QStringLiteral("textarea"), always<&MacroParser::parseTextarea>()},
            {QStringLiteral("select"), always<&MacroParser::parseSelect>()},
            {QStringLiteral("optional"), always<&MacroParser::parseOptional>()},
            {QStringLiteral("/optional"), fixed<Macro::OptionalEnd>()},
            {QStringLiteral("if"), requiredArgument<Macro::ConditionalIf>(true)},
            {QStringLiteral("elseif"), conditionalElseIf},
            {QStringLiteral("elif"), conditionalElseIf},
            {QStringLiteral("else"), fixed<Macro::ConditionalElse>()},
            {QStringLiteral("/if"), conditionalEnd},
            {QStringLiteral("endif"), conditionalEnd},
            {QStringLiteral("ai"), &MacroParser::parseAI},
            {QStringLiteral("key"),
             [](const std::optional<QString> &argument) -> std::optional<MacroType> {
                 if (!argument)
                     return std::nullopt;
                 return MacroType(Macro::Key{UnicodeText::toLower(*argument)});
             }},
            {QStringLiteral("snippet"), requiredArgument<Macro::Snippet>()},
            {QStringLiteral("js"), javascript},
            {QStringLiteral("javascript"), javascript},
            {QStringLiteral("random"), always<&MacroParser::parseRandom>()},
        };
    }();
    return table;
}

} // namespace

QList<ParsedMacro> MacroParser::parse(QStringView text)
{
    QList<ParsedMacro> macros;
    if (!text.contains(u"{{"))
        return macros;

    const ClusterText clusters(text);
    const qsizetype n = clusters.count();
    std::vector<Token> tokens;
    tokens.reserve(size_t(n));
    for (qsizetype c = 0; c < n; ++c)
        tokens.push_back(tokenOf(clusters.at(c)));
    MacroBodyScanner scanner(tokens);

    qsizetype i = 0;
    while (i + 1 < n) {
        if (tokens[i] != Token::OpenBrace || tokens[i + 1] != Token::OpenBrace) {
            ++i;
            continue;
        }
        if (i + 3 >= n) {
            i += 2;
            continue;
        }
        const qsizetype close = scanner.closingPosition(i + 2, opensCode(clusters, i + 2));
        if (close < 0) {
            i += 2; // this opening stays text; a later one may still open a macro
            continue;
        }
        if (std::optional<MacroType> type = macroType(clusters.span(i + 2, close))) {
            macros.append(ParsedMacro{std::move(*type), MacroRange{i, close + 1}, clusters.span(i, close + 2).toString()});
            i = close + 2;
        } else if (tokens[i + 2] == Token::OpenBrace && tokens[i + 3] != Token::OpenBrace) {
            // "{{{cursor}}}" is a literal brace right before a macro, as in
            // "\frac{{{cursor}}}{}": the first brace is text. Only a single
            // extra brace is read so, which keeps the scan linear.
            ++i;
        } else {
            // An unrecognised macro stays literal as a whole, nested macros included.
            i = close + 2;
        }
    }
    return macros;
}

std::optional<MacroType> MacroParser::macroType(QStringView content)
{
    const QString trimmed = MacroText::trimmedSpaces(content);
    if (trimmed.isEmpty())
        return std::nullopt;
    if (std::optional<MacroType> dated = parseDateOffset(trimmed))
        return dated;

    const QStringList parts = MacroText::splitOnce(trimmed, u":");
    if (parts.isEmpty())
        return std::nullopt; // nothing but colons
    const QString name = UnicodeText::toLower(MacroText::trimmedSpaces(parts.front()));
    const std::optional<QString> argument =
        parts.size() > 1 ? std::optional<QString>(MacroText::trimmedSpaces(parts[1])) : std::nullopt;

    const auto reader = keywordTable().constFind(name);
    if (reader == keywordTable().constEnd())
        return std::nullopt;
    return (*reader)(argument);
}

std::optional<MacroType> MacroParser::parseDateOffset(QStringView content)
{
    thread_local const std::unique_ptr<const icu::RegexPattern> pattern =
        IcuRegex::compile(u"^date([+-])(\\d+)([dwmyHM])(?::(.+))?$");
    if (!pattern || !content.startsWith(u"date"))
        return std::nullopt;
    const auto groups = IcuRegex::firstMatchGroups(*pattern, content);
    if (!groups)
        return std::nullopt;
    const std::optional<qint64> magnitude = MacroText::toInteger(*(*groups)[1]);
    const std::optional<DateOffsetUnit> unit = fromRawValue<DateOffsetUnit>(*(*groups)[2]);
    if (!magnitude || !unit)
        return std::nullopt;
    const qint64 value = *(*groups)[0] == u"-" ? -*magnitude : *magnitude;
    return MacroType(Macro::Date{(*groups)[3], DateOffset{value, *unit}});
}
