// The checks that keep a link from reaching what a snippet must not give a
// web page: scripts, model prompts, the clipboard and the selection.

#include "app/URLSchemeHandler.h"

#include "macros/MacroParser.h"
#include "macros/MarkerCharacters.h"
#include "macros/SnippetLookup.h"

#include <QSet>

namespace {

const QString openingBraces = QStringLiteral("{{");

const QString onlySafeMacrosReason
    = QStringLiteral("Snippets from a link can only use date, time, fill-in, cursor, random and UUID macros");

// Occurrences that do not overlap, counted from the left: "{{{" holds one.
qsizetype countOpeningBraces(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype at = text.indexOf(openingBraces); at >= 0; at = text.indexOf(openingBraces, at + 2))
        ++count;
    return count;
}

// The reason a macro keeps a snippet from expanding through a link.
std::optional<QString> macroRejectionReason(const MacroType &type)
{
    if (std::holds_alternative<Macro::Ai>(type))
        return QStringLiteral("Snippets that call AI cannot be expanded from a URL");
    if (std::holds_alternative<Macro::Javascript>(type))
        return QStringLiteral("Snippets that run JavaScript cannot be expanded from a URL");
    if (std::holds_alternative<Macro::Clipboard>(type) || std::holds_alternative<Macro::SelectedText>(type))
        return QStringLiteral("Snippets that read the clipboard or selected text cannot be expanded from a URL");
    return std::nullopt;
}

bool isAllowedInLinkContent(const MacroType &type)
{
    return std::visit(
        [](const auto &macro) {
            using M = std::decay_t<decltype(macro)>;
            return std::is_same_v<M,
                       Macro::Date> || std::is_same_v<M, Macro::Time> || std::is_same_v<M, Macro::Today> || std::is_same_v<M, Macro::Tomorrow> || std::is_same_v<M, Macro::Yesterday> || std::is_same_v<M, Macro::Now> || std::is_same_v<M, Macro::Input> || std::is_same_v<M, Macro::Textarea> || std::is_same_v<M, Macro::Select> || std::is_same_v<M, Macro::Optional> || std::is_same_v<M, Macro::OptionalEnd> || std::is_same_v<M, Macro::Random> || std::is_same_v<M, Macro::Cursor> || std::is_same_v<M, Macro::Uuid>;
        },
        type);
}

} // namespace

std::optional<QString> URLSchemeHandler::expansionRejectionReason(const Snippet &snippet, const SnippetLookup &snippets)
{
    // Depth first, each snippet once: a cycle of nested snippets ends.
    QList<Snippet> stack {snippet};
    QSet<QUuid> visited;
    while (!stack.isEmpty()) {
        const Snippet current = stack.takeLast();
        if (visited.contains(current.id))
            continue;
        visited.insert(current.id);
        if (current.contentType == ContentType::JavaScript)
            return QStringLiteral("JavaScript snippets cannot be expanded from a URL");
        // Markers are gone before the evaluator parses, so they are here too:
        // a marker between two braces hides no macro.
        const QString text = MarkerCharacters::strip(current.content);
        if (!text.contains(openingBraces))
            continue;
        for (const ParsedMacro &macro : MacroParser::parse(text)) {
            if (std::optional<QString> reason = macroRejectionReason(macro.type))
                return reason;
            if (const auto *nested = std::get_if<Macro::Snippet>(&macro.type)) {
                if (std::optional<Snippet> found = snippets.enabledSnippet(nested->abbreviation))
                    stack.append(std::move(*found));
            }
        }
    }
    return std::nullopt;
}

std::optional<QString> URLSchemeHandler::linkContentRejectionReason(const QString &content)
{
    if (containsPrivateUseCharacters(content))
        return QStringLiteral("Snippets from a link cannot contain private-use characters");
    if (!content.contains(openingBraces))
        return std::nullopt;
    const QList<ParsedMacro> macros = MacroParser::parse(content);
    for (const ParsedMacro &macro : macros) {
        // A macro carrying another in its arguments is refused as a whole.
        if (!isAllowedInLinkContent(macro.type) || QStringView(macro.originalText).mid(2).contains(openingBraces))
            return onlySafeMacrosReason;
    }
    // Braces that begin no recognised macro are refused too.
    if (countOpeningBraces(content) != macros.size())
        return onlySafeMacrosReason;
    return std::nullopt;
}

bool URLSchemeHandler::containsPrivateUseCharacters(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t codePoint = text[i].unicode();
        if (QChar::isHighSurrogate(codePoint) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if ((codePoint >= 0xE000 && codePoint <= 0xF8FF) || (codePoint >= 0xF0000 && codePoint <= 0xFFFFD)
            || (codePoint >= 0x100000 && codePoint <= 0x10FFFD))
            return true;
    }
    return false;
}
