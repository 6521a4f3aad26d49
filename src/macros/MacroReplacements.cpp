// The replacement rules of the macro kinds: what each macro contributes to
// the output of MacroEvaluator::evaluate.

#include "macros/MacroEvaluator.h"

#include "macros/MacroEvaluation_p.h"
#include "macros/MarkerCharacters.h"
#include "macros/NestedSnippets.h"
#include "macros/SnippetLookup.h"
#include "providers/AIService.h"

namespace {

template <typename... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
// Spelled out for compilers without deduction for aggregates (clang before 17).
template <typename... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

QString marked(char16_t open, QStringView text, char16_t close)
{
    return QChar(open) + text.toString() + QChar(close);
}

} // namespace

QCoro::Task<QString> MacroEvaluator::replacement(Evaluation &evaluation, qsizetype index)
{
    const MacroType type = evaluation.macros[index].type;
    const EvaluationContext &context = evaluation.context;
    using namespace MarkerCharacters;

    if (std::holds_alternative<Macro::Clipboard>(type)) {
        if (context.capturedClipboard)
            co_return strip(*context.capturedClipboard);
        co_return co_await m_values.readClipboardText();
    }
    if (std::holds_alternative<Macro::SelectedText>(type)) {
        if (context.capturedSelectedText)
            co_return strip(*context.capturedSelectedText);
        co_return co_await m_values.readSelectedText();
    }
    if (const auto *script = std::get_if<Macro::Javascript>(&type))
        co_return co_await m_values.runScriptMacro(script->code);
    if (const auto *snippet = std::get_if<Macro::Snippet>(&type))
        co_return co_await nestedSnippet(evaluation, index, snippet->abbreviation);

    co_return std::visit(
        Overloaded {
            [&](const Macro::Date &date) { return m_dates.formatDate(date.format, date.offset, DateMacroKind::Date); },
            [&](const Macro::Today &day) { return m_dates.formatDate(day.format, std::nullopt, DateMacroKind::Date); },
            [&](const Macro::Tomorrow &day) {
                return m_dates.formatDate(day.format, DateOffset {1, DateOffsetUnit::Days}, DateMacroKind::Date);
            },
            [&](const Macro::Yesterday &day) {
                return m_dates.formatDate(day.format, DateOffset {-1, DateOffsetUnit::Days}, DateMacroKind::Date);
            },
            [&](const Macro::Time &time) { return m_dates.formatDate(time.format, std::nullopt, DateMacroKind::Time); },
            [&](const Macro::Now &now) {
                return m_dates.formatDate(now.format, std::nullopt, DateMacroKind::DateTime);
            },
            [&](const Macro::Random &random) {
                return random.options.isEmpty() ? m_values.randomText(random.min, random.max)
                                                : m_values.randomChoice(random.options);
            },
            [](const Macro::Uuid &) { return MacroValueSources::newUuidText(); },
            [&](const Macro::Input &input) { return fillInReplacement(evaluation, index, u"input", input.name); },
            [&](const Macro::Textarea &area) { return fillInReplacement(evaluation, index, u"textarea", area.name); },
            [&](const Macro::Select &select) { return fillInReplacement(evaluation, index, u"select", select.name); },
            [&](const Macro::Optional &optional) {
                // Always asked: whether the section shows is decided when the
                // markers are resolved, from the answers or the default.
                const QString key = fillInValueKey(optional.name, u"optional", index, evaluation.context.fillInPath);
                evaluation.fields.append(*FillInField::forMacro(optional, key));
                return marked(optionalStart, key, optionalKeyEnd);
            },
            [](const Macro::OptionalEnd &) { return QString(QChar(optionalEnd)); },
            [](const Macro::ConditionalIf &branch) { return marked(conditionalIf, branch.condition, conditionEnd); },
            [](const Macro::ConditionalElseIf &branch) {
                return marked(conditionalElseIf, branch.condition, conditionEnd);
            },
            [](const Macro::ConditionalElse &) { return QString(QChar(conditionalElse)); },
            [](const Macro::ConditionalEnd &) { return QString(QChar(conditionalEnd)); },
            [&](const Macro::Ai &ai) { return aiReplacement(evaluation, index, ai); },
            // Positions only, recorded during assembly; the values above
            // were handled before the visit.
            [](const auto &) { return QString(); },
        },
        type);
}

QString MacroEvaluator::fillInReplacement(
    Evaluation &evaluation, qsizetype index, QStringView kind, const std::optional<QString> &name)
{
    const QString key = fillInValueKey(name, kind, index, evaluation.context.fillInPath);
    const std::optional<QHash<QString, QString>> &values = evaluation.context.fillInValues;
    if (values && values->contains(key))
        return MarkerCharacters::strip(values->value(key));
    const FillInField field = *FillInField::forMacro(evaluation.macros[index].type, key);
    evaluation.fields.append(field);
    return u'[' + field.name + u']';
}

QCoro::Task<QString> MacroEvaluator::nestedSnippet(Evaluation &evaluation, qsizetype index, const QString &abbreviation)
{
    const EvaluationContext &context = evaluation.context;
    if (NestedSnippets::isCircular(context.visitedAbbreviations, abbreviation))
        co_return NestedSnippets::circularReferenceText(abbreviation);
    const std::optional<Snippet> snippet
        = context.snippetStore ? context.snippetStore->enabledSnippet(abbreviation) : std::nullopt;
    if (const std::optional<QString> refused = NestedSnippets::refusal(snippet, abbreviation, context.nestingDepth))
        co_return *refused;
    MacroEvaluationPlan &plan = *context.evaluationPlan;
    if (plan.nestedOutputCharacters > MacroEvaluationPlan::nestedOutputLimit)
        co_return QStringLiteral("[Nested snippets too large]");

    EvaluationContext nested = context;
    nested.nestingDepth += 1;
    nested.visitedAbbreviations.insert(abbreviation);
    nested.fillInPath.append(NestedSnippets::pathComponent(index, abbreviation));
    nested.hasAncestorFillInMacros = evaluation.hasFillIn || !evaluation.fields.isEmpty();

    MacroEvaluationResult result = co_await evaluate(snippet->content, std::move(nested), evaluation.cancellation);
    evaluation.fields.append(result.fillInFields);
    evaluation.pendingAIRequests.insert(result.pendingAIRequests);
    const QString text = result.expandedContent;
    plan.nestedOutputCharacters += text.size();
    evaluation.nestedResults.insert_or_assign(index, std::move(result));
    co_return text;
}

QString MacroEvaluator::aiReplacement(Evaluation &evaluation, qsizetype index, const Macro::Ai &macro)
{
    const EvaluationContext &context = evaluation.context;
    // While fill-in answers are still to come, the prompt cannot be final.
    const bool answersPending = !context.fillInValues && (evaluation.hasFillIn || !evaluation.fields.isEmpty());
    if (context.isPreviewOnly || answersPending) {
        const QString prompt = AIService::substitutePromptVariables(
            macro.prompt, context.capturedClipboard, context.capturedSelectedText, promptVariables(context));
        return MarkerCharacters::strip(QStringLiteral("[AI: ") + prompt + u']');
    }
    QStringList parts = context.fillInPath;
    parts.append(QStringLiteral("ai") + QString::number(index));
    const QString key = parts.join(u'/');
    evaluation.pendingAIRequests.insert(key, PendingAIRequest {macro.prompt, macro.provider, macro.model, context});
    return QChar(MarkerCharacters::aiStart) + key + QChar(MarkerCharacters::aiEnd);
}
