#include "macros/InlineParameterParser.h"

#include "base/UnicodeText.h"
#include "macros/ClusterText.h"
#include "macros/MacroParser.h"
#include "macros/MacroText.h"
#include "macros/MarkerCharacters.h"

#include <algorithm>

namespace InlineParameterParser {

namespace {

// Nested snippets are followed while the content being counted is at most
// this deep, so contents down to one level below it are examined.
constexpr int deepestFollowedLevel = 9;

bool hasFillInMacro(const Snippet &snippet)
{
    if (!snippet.content.contains(u"{{"))
        return false;
    const QList<ParsedMacro> macros = MacroParser::parse(snippet.content);
    return std::any_of(
        macros.begin(), macros.end(), [](const ParsedMacro &macro) { return isFillInMacro(macro.type); });
}

bool isTextContent(ContentType type)
{
    return type == ContentType::PlainText || type == ContentType::Markdown || type == ContentType::Code;
}

QString checkboxValue(const QString &argument, const QString &defaultValue)
{
    const QString word = UnicodeText::toLower(MacroText::trimmedSpaces(argument));
    for (const char16_t *yes : {u"1", u"true", u"yes", u"y", u"on"}) {
        if (word == yes)
            return QStringLiteral("true");
    }
    for (const char16_t *no : {u"0", u"false", u"no", u"n", u"off"}) {
        if (word == no)
            return QStringLiteral("false");
    }
    return defaultValue;
}

QString boundValue(const FillInField &field, const QString &argument)
{
    if (argument.isEmpty())
        return field.defaultValue;
    if (const auto *dropdown = std::get_if<FillInField::Dropdown>(&field.type)) {
        const auto option = std::find_if(dropdown->options.begin(), dropdown->options.end(),
            [&](const QString &o) { return UnicodeText::equalCaseInsensitive(o, argument); });
        return option != dropdown->options.end() ? *option : argument;
    }
    if (std::holds_alternative<FillInField::Checkbox>(field.type))
        return checkboxValue(argument, field.defaultValue);
    return argument;
}

// Takes the typed text's characters found once: a long text tried against
// many snippets is not broken into characters again for each.
std::optional<ParsedInlineInvocation> parseInvocation(
    const ClusterText &characters, QStringView abbreviation, bool caseSensitive)
{
    const qsizetype abbreviationLength = Graphemes::count(abbreviation);
    if (abbreviationLength == 0 || characters.count() <= abbreviationLength)
        return std::nullopt;

    const QStringView prefix = characters.span(0, abbreviationLength);
    const bool same = caseSensitive ? UnicodeText::canonicallyEqual(prefix, abbreviation)
                                    : UnicodeText::equalCaseInsensitive(prefix, abbreviation);
    if (!same || characters.at(abbreviationLength) != u"<")
        return std::nullopt;

    const qsizetype first = abbreviationLength + 1;
    const qsizetype end = characters.count();
    if (first == end)
        return std::nullopt;
    const QStringView argumentPart = characters.span(first, end);
    if (argumentPart.contains(u'\n') || argumentPart.contains(u'\r'))
        return std::nullopt;

    ParsedInlineInvocation invocation {prefix.toString(), {}, false};
    QString current;
    bool escaped = false;
    for (qsizetype k = first; k < end; ++k) {
        const QStringView c = characters.at(k);
        const bool last = k == end - 1;
        if (escaped) {
            current += c;
            escaped = false;
        } else if (c == u"\\") {
            if (last)
                current += c; // a lone backslash at the end stays
            else
                escaped = true;
        } else if ((c == u"<" || c == u">") && last) {
            invocation.hasExplicitClosingBracket = true;
        } else if (c == u"<") {
            invocation.arguments.append(MarkerCharacters::strip(std::exchange(current, QString())));
        } else {
            current += c;
        }
    }
    invocation.arguments.append(MarkerCharacters::strip(current));
    return invocation;
}

} // namespace

std::optional<ParsedInlineInvocation> parseInvocation(QStringView typed, QStringView abbreviation, bool caseSensitive)
{
    return parseInvocation(ClusterText(typed), abbreviation, caseSensitive);
}

std::optional<MatchedInlineSnippet> findMatch(QStringView typed, const SnippetSelection &snippets)
{
    if (!typed.contains(u'<'))
        return std::nullopt;

    struct Candidate
    {
        const Snippet *snippet;
        qsizetype length;
    };
    QList<Candidate> candidates;
    for (qsizetype index = 0; index < snippets.size(); ++index) {
        const Snippet &snippet = snippets[index];
        if (snippet.isEnabled && !snippet.isDeleted() && snippet.matchType == AbbreviationMatchType::Exact)
            candidates.append({&snippet, Graphemes::count(snippet.abbreviation)});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const Candidate &a, const Candidate &b) { return a.length > b.length; });

    // The longest abbreviation the text starts with wins among the snippets
    // with fill-in fields; whether a snippet has any is asked last, as it
    // parses the snippet's content.
    const ClusterText characters(typed);
    for (const Candidate &candidate : candidates) {
        const bool caseSensitive = candidate.snippet->caseSensitivity == CaseSensitivity::Sensitive;
        auto invocation = parseInvocation(characters, candidate.snippet->abbreviation, caseSensitive);
        if (invocation && hasFillInMacro(*candidate.snippet))
            return MatchedInlineSnippet {*candidate.snippet, std::move(*invocation)};
    }
    return std::nullopt;
}

std::optional<MatchedInlineSnippet> findMatch(QStringView typed, const QList<Snippet> &snippets)
{
    return findMatch(typed, SnippetSelection(snippets));
}

int countParameterSlots(
    QStringView content, const SnippetLookup &lookup, const QSet<QString> &visited, int depth, QSet<QString> &names)
{
    if (!content.contains(u"{{"))
        return 0;
    int slotCount = 0;
    for (const ParsedMacro &macro : MacroParser::parse(content)) {
        if (isFillInMacro(macro.type)) {
            const QString name = UnicodeText::trimmedWhitespace(fillInFieldName(macro.type).value_or(QString()));
            if (name.isEmpty()) {
                ++slotCount;
            } else if (!names.contains(name)) {
                names.insert(name);
                ++slotCount;
            }
            continue;
        }
        const auto *nested = std::get_if<Macro::Snippet>(&macro.type);
        if (!nested || !lookup || depth > deepestFollowedLevel || visited.contains(nested->abbreviation))
            continue;
        const std::optional<Snippet> snippet = lookup(nested->abbreviation);
        if (!snippet || !isTextContent(snippet->contentType))
            continue;
        QSet<QString> path = visited;
        path.insert(nested->abbreviation);
        slotCount += countParameterSlots(snippet->content, lookup, path, depth + 1, names);
    }
    return slotCount;
}

QHash<QString, QString> bindArguments(const QList<FillInField> &fields, const QStringList &arguments)
{
    // The fill-in step asks each value key once, so only its first field takes an argument.
    QList<const FillInField *> distinct;
    QSet<QString> seenKeys;
    for (const FillInField &field : fields) {
        if (!seenKeys.contains(field.valueKey)) {
            seenKeys.insert(field.valueKey);
            distinct.append(&field);
        }
    }
    QHash<QString, QString> values;
    for (qsizetype i = 0; i < distinct.size(); ++i) {
        // Arguments may reach here from other callers than the typed-text
        // parser; no marker may become part of a value.
        const QString argument = MarkerCharacters::strip(arguments.value(i));
        values.insert(distinct[i]->valueKey, boundValue(*distinct[i], argument));
    }
    return values;
}

} // namespace InlineParameterParser
