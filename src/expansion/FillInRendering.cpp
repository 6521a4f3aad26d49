#include "expansion/FillInRendering.h"

#include "macros/ClusterText.h"
#include "macros/ConditionalBlockProcessor.h"
#include "macros/MacroEvaluator.h"
#include "macros/MacroParser.h"
#include "macros/MarkerCharacters.h"
#include "macros/NestedSnippets.h"
#include "macros/OptionalSections.h"
#include "macros/SnippetLookup.h"
#include "providers/AIService.h"

#include <QMap>
#include <QSet>

#include <algorithm>

namespace {

using namespace MarkerCharacters;

template <typename... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};

QString marked(char16_t open, QStringView text, char16_t close)
{
    return QChar(open) + text.toString() + QChar(close);
}

// A macro with the ordinal its keys are built from: the index of the first
// macro with the same range, as the evaluator numbered it.
struct PlacedMacro
{
    const ParsedMacro *macro;
    qsizetype ordinal;
};

template <typename Filter> QList<PlacedMacro> inTextOrder(const QList<ParsedMacro> &macros, Filter keep)
{
    QList<PlacedMacro> placed;
    for (const ParsedMacro &macro : macros) {
        if (!keep(macro))
            continue;
        const auto first = std::find_if(
            macros.cbegin(), macros.cend(), [&macro](const ParsedMacro &other) { return other.range == macro.range; });
        placed.append(PlacedMacro {&macro, first - macros.cbegin()});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const PlacedMacro &left, const PlacedMacro &right) {
        return left.macro->range.first < right.macro->range.first;
    });
    return placed;
}

// Replaces each placed macro of the content by what `replace` gives for it.
template <typename Replace> QString substituted(QStringView content, const QList<PlacedMacro> &placed, Replace replace)
{
    const ClusterText text(content);
    QString output;
    output.reserve(content.size());
    qsizetype position = 0; // in characters
    for (const PlacedMacro &entry : placed) {
        const MacroRange &range = entry.macro->range;
        if (range.first < position || range.last < range.first || range.last >= text.count())
            continue;
        output += text.span(position, range.first);
        output += replace(entry);
        position = range.last + 1;
    }
    output += text.span(position, text.count());
    return output;
}

// The fill-ins and the structure they decide: the only macros the final
// text replaces.
bool isFillInOrStructure(const MacroType &type)
{
    return isFillInMacro(type) || std::holds_alternative<Macro::OptionalEnd>(type)
        || std::holds_alternative<Macro::ConditionalIf>(type) || std::holds_alternative<Macro::ConditionalElseIf>(type)
        || std::holds_alternative<Macro::ConditionalElse>(type) || std::holds_alternative<Macro::ConditionalEnd>(type);
}

// Their replacements; none for every other macro.
std::optional<QString> structureReplacement(
    const PlacedMacro &entry, const QStringList &path, const FillInAnswers &answers)
{
    const auto answer = [&](const std::optional<QString> &name, QStringView kind) -> QString {
        const QString key = MacroEvaluator::fillInValueKey(name, kind, entry.ordinal, path);
        const auto value = answers.values.constFind(key);
        return value != answers.values.cend() ? strip(*value) : entry.macro->originalText;
    };
    return std::visit(
        Overloaded {
            [&](const Macro::Input &input) -> std::optional<QString> { return answer(input.name, u"input"); },
            [&](const Macro::Textarea &area) -> std::optional<QString> { return answer(area.name, u"textarea"); },
            [&](const Macro::Select &select) -> std::optional<QString> { return answer(select.name, u"select"); },
            [&](const Macro::Optional &optional) -> std::optional<QString> {
                return marked(optionalStart,
                    MacroEvaluator::fillInValueKey(optional.name, u"optional", entry.ordinal, path), optionalKeyEnd);
            },
            [](const Macro::OptionalEnd &) -> std::optional<QString> { return QString(QChar(optionalEnd)); },
            [](const Macro::ConditionalIf &branch) -> std::optional<QString> {
                return marked(conditionalIf, branch.condition, conditionEnd);
            },
            [](const Macro::ConditionalElseIf &branch) -> std::optional<QString> {
                return marked(conditionalElseIf, branch.condition, conditionEnd);
            },
            [](const Macro::ConditionalElse &) -> std::optional<QString> { return QString(QChar(conditionalElse)); },
            [](const Macro::ConditionalEnd &) -> std::optional<QString> { return QString(QChar(conditionalEnd)); },
            [](const auto &) -> std::optional<QString> { return std::nullopt; },
        },
        entry.macro->type);
}

QString decided(QString text, const FillInAnswers &answers)
{
    if (!answers.checkboxes.isEmpty())
        text = resolveOptionalSections(text, answers.checkboxes).text;
    if (ConditionalBlockProcessor::containsMarker(text))
        text = ConditionalBlockProcessor::resolve(text, answers.values).text;
    return text;
}

class PreviewRenderer final
{
public:
    PreviewRenderer(const std::optional<EvaluationContext> &context, const FillInAnswers &answers)
        : m_context(context)
        , m_answers(answers)
    { }

    QString render(QStringView content, const QList<ParsedMacro> &macros, const QStringList &path,
        const QSet<QString> &visited) const
    {
        return substituted(content, inTextOrder(macros, [](const ParsedMacro &) { return true; }),
            [&](const PlacedMacro &entry) { return replacement(entry, path, visited); });
    }

private:
    QString replacement(const PlacedMacro &entry, const QStringList &path, const QSet<QString> &visited) const
    {
        if (std::optional<QString> structure = structureReplacement(entry, path, m_answers))
            return *std::move(structure);
        const ParsedMacro &macro = *entry.macro;
        if (std::holds_alternative<Macro::Cursor>(macro.type) || std::holds_alternative<Macro::Key>(macro.type))
            return {};
        if (const auto *ai = std::get_if<Macro::Ai>(&macro.type))
            return aiPreview(*ai);
        if (const auto *snippet = std::get_if<Macro::Snippet>(&macro.type))
            return nested(entry, snippet->abbreviation, path, visited);
        if (!m_context || !m_context->evaluationPlan)
            return macro.originalText;
        return m_context->evaluationPlan->replacements.value(
            NestedSnippets::planKey(path, entry.ordinal, macro.originalText), macro.originalText);
    }

    QString aiPreview(const Macro::Ai &ai) const
    {
        QMap<QString, QString> variables;
        for (auto value = m_answers.values.cbegin(); value != m_answers.values.cend(); ++value)
            variables.insert(value.key(), value.value());
        const std::optional<QString> clipboard = m_context ? m_context->capturedClipboard : std::nullopt;
        const std::optional<QString> selected = m_context ? m_context->capturedSelectedText : std::nullopt;
        return strip(QStringLiteral("[AI: ")
            + AIService::substitutePromptVariables(ai.prompt, clipboard, selected, variables) + u']');
    }

    QString nested(const PlacedMacro &entry, const QString &abbreviation, const QStringList &path,
        const QSet<QString> &visited) const
    {
        if (NestedSnippets::isCircular(visited, abbreviation))
            return NestedSnippets::circularReferenceText(abbreviation);
        if (!m_context || !m_context->snippetStore)
            return entry.macro->originalText;
        const std::optional<Snippet> snippet = m_context->snippetStore->enabledSnippet(abbreviation);
        if (const std::optional<QString> refused = NestedSnippets::refusal(snippet, abbreviation, int(visited.size())))
            return *refused;
        // Parsed as the evaluator parsed it, so that ordinals, keys and
        // rendered values match.
        const QString content = strip(snippet->content);
        const QList<ParsedMacro> macros
            = ConditionalBlockProcessor::balancedConditionalMacros(MacroParser::parse(content));
        QSet<QString> nestedVisited = visited;
        nestedVisited.insert(abbreviation);
        return render(content, macros, path + QStringList {NestedSnippets::pathComponent(entry.ordinal, abbreviation)},
            nestedVisited);
    }

    const std::optional<EvaluationContext> &m_context;
    const FillInAnswers &m_answers;
};

} // namespace

namespace FillInRendering {

QString preview(const QString &content, const QList<ParsedMacro> &macros,
    const std::optional<EvaluationContext> &context, const FillInAnswers &answers)
{
    if (content.isEmpty())
        return {};
    return decided(PreviewRenderer(context, answers).render(content, macros, {}, {}), answers);
}

QString finalText(const QString &content, const QList<ParsedMacro> &macros, const FillInAnswers &answers)
{
    const QList<PlacedMacro> structure
        = inTextOrder(macros, [](const ParsedMacro &macro) { return isFillInOrStructure(macro.type); });
    return decided(substituted(content, structure,
                       [&answers](const PlacedMacro &entry) { return *structureReplacement(entry, {}, answers); }),
        answers);
}

} // namespace FillInRendering
