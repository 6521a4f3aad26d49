#include "macros/MacroEvaluator.h"

#include "base/Graphemes.h"
#include "macros/ConditionalBlockProcessor.h"
#include "macros/CountedText.h"
#include "macros/MacroEvaluation_p.h"
#include "macros/MarkerCharacters.h"
#include "macros/NestedSnippets.h"
#include "macros/OptionalSections.h"
#include "macros/ResolvedText.h"
#include "model/RawEnum.h"

#include <algorithm>

namespace {

template <typename T, typename... Kinds> constexpr bool isOneOf = (std::is_same_v<T, Kinds> || ...);

// Macros whose value must not change between the evaluations of one
// expansion: the second pass after the fill-in panel shows the same time,
// number and clipboard as the first.
bool isStableWithinPlan(const MacroType &type)
{
    return std::visit(
        [](const auto &macro) {
            return isOneOf<std::decay_t<decltype(macro)>, Macro::Date, Macro::Time, Macro::Today, Macro::Tomorrow,
                Macro::Yesterday, Macro::Now, Macro::Javascript, Macro::Random, Macro::Clipboard, Macro::SelectedText,
                Macro::Uuid>;
        },
        type);
}

// The answers that decide which optional sections stay: the user's; in a
// preview without answers the checkboxes' defaults; none at all when the
// content has no fields, as nobody will answer later. While answers are still
// to come, the sections stay marked.
std::optional<QHash<QString, bool>> sectionValues(
    const EvaluationContext &context, const QList<FillInField> &fields, const QString &output)
{
    QHash<QString, bool> values;
    if (context.fillInValues && !context.fillInValues->isEmpty()) {
        for (auto entry = context.fillInValues->cbegin(); entry != context.fillInValues->cend(); ++entry)
            values.insert(entry.key(), entry.value() == u"true");
        return values;
    }
    using namespace MarkerCharacters;
    if (!output.contains(QChar(optionalStart)) && !output.contains(QChar(optionalEnd)))
        return std::nullopt;
    if (fields.isEmpty())
        return values;
    if (!context.isPreviewOnly)
        return std::nullopt;
    for (const FillInField &field : fields) {
        if (!std::holds_alternative<FillInField::Checkbox>(field.type))
            continue;
        const bool isOn = FillInField::checkboxDefaultIsOn(field.defaultValue);
        values.insert(field.valueKey, isOn);
        values.insert(field.name, isOn);
    }
    return values;
}

// What conditions test: the fields' defaults under their keys and names, the
// captured clipboard and selection, and, above all, the user's answers.
ConditionalBlockProcessor::Variables conditionVariables(
    const EvaluationContext &context, const QList<FillInField> &fields)
{
    ConditionalBlockProcessor::Variables variables;
    for (const FillInField &field : fields) {
        variables.insert(field.valueKey, field.defaultValue);
        variables.insert(field.name, field.defaultValue);
    }
    if (context.capturedClipboard)
        variables.insert(QStringLiteral("clipboard"), *context.capturedClipboard);
    if (context.capturedSelectedText) {
        variables.insert(QStringLiteral("selected"), *context.capturedSelectedText);
        variables.insert(QStringLiteral("selection"), *context.capturedSelectedText);
    }
    if (context.fillInValues)
        variables.insert(*context.fillInValues);
    return variables;
}

} // namespace

MacroEvaluator::MacroEvaluator(Services services)
    : m_services(std::move(services))
    , m_dates(m_services.dates)
    , m_values(m_services.values)
{ }

QCoro::Task<MacroEvaluationResult> MacroEvaluator::evaluate(
    QString content, std::optional<EvaluationContext> context, EvaluationCancellation cancellation)
{
    Evaluation evaluation;
    evaluation.context = std::move(context).value_or(EvaluationContext {});
    evaluation.cancellation = cancellation;
    evaluation.content = MarkerCharacters::strip(std::move(content));
    evaluation.characterStarts = Graphemes::boundaries(evaluation.content);
    // Conditional macros outside complete groups are not evaluated and stay
    // as written.
    evaluation.macros = ConditionalBlockProcessor::balancedConditionalMacros(m_parser.parse(evaluation.content));
    evaluation.hasFillIn = evaluation.context.hasAncestorFillInMacros
        || std::any_of(evaluation.macros.cbegin(), evaluation.macros.cend(),
            [](const ParsedMacro &macro) { return isFillInMacro(macro.type); });

    for (qsizetype index = 0; index < evaluation.macros.size(); ++index) {
        if (cancellation.isCancelled())
            break;
        const ParsedMacro &macro = evaluation.macros[index];
        const bool isStable = isStableWithinPlan(macro.type);
        const QString key = NestedSnippets::planKey(evaluation.context.fillInPath, index, macro.originalText);
        QString text;
        if (const auto kept = evaluation.plan().replacements.constFind(key);
            isStable && kept != evaluation.plan().replacements.cend())
            text = *kept;
        else
            text = co_await replacement(evaluation, index);
        if (isStable)
            evaluation.plan().replacements.insert(key, text);
        evaluation.replacements.append(text);
    }

    assemble(evaluation);
    if (evaluation.context.nestingDepth == 0)
        co_await resolve(evaluation);

    MacroEvaluationResult result;
    result.expandedContent = std::move(evaluation.output);
    if (!evaluation.cursorCandidates.isEmpty())
        result.cursorPosition = evaluation.cursorCandidates.first();
    result.fillInFields = std::move(evaluation.fields);
    result.keystrokes = std::move(evaluation.keystrokes);
    result.parsedMacros = std::move(evaluation.macros);
    result.cursorCandidates = std::move(evaluation.cursorCandidates);
    result.macroErrors = evaluation.plan().errors;
    if (evaluation.context.nestingDepth != 0)
        result.pendingAIRequests = std::move(evaluation.pendingAIRequests);
    co_return result;
}

void MacroEvaluator::assemble(Evaluation &evaluation)
{
    const QStringView content(evaluation.content);
    const QList<qsizetype> &starts = evaluation.characterStarts;
    CountedText output;
    qsizetype reading = 0; // UTF-16 index into the content
    for (qsizetype index = 0; index < evaluation.replacements.size(); ++index) {
        const ParsedMacro &macro = evaluation.macros[index];
        const qsizetype macroStart = starts[macro.range.first];
        output.append(content.mid(reading, macroStart - reading));

        const qsizetype position = output.count();
        if (const auto *key = std::get_if<Macro::Key>(&macro.type)) {
            if (const auto simulated = fromRawValue<KeystrokeAction::SimulatedKey>(key->keyName))
                evaluation.keystrokes.append(KeystrokeAction {position, *simulated});
        } else if (std::holds_alternative<Macro::Snippet>(macro.type)) {
            if (const auto nested = evaluation.nestedResults.find(index); nested != evaluation.nestedResults.end()) {
                const MacroEvaluationResult &result = nested->second;
                if (!result.cursorCandidates.isEmpty()) {
                    for (const qsizetype candidate : result.cursorCandidates)
                        evaluation.cursorCandidates.append(position + candidate);
                } else if (result.cursorPosition) {
                    evaluation.cursorCandidates.append(position + *result.cursorPosition);
                }
                for (const KeystrokeAction &keystroke : result.keystrokes)
                    evaluation.keystrokes.append(KeystrokeAction {position + keystroke.position, keystroke.key});
            }
        } else if (std::holds_alternative<Macro::Cursor>(macro.type)) {
            evaluation.cursorCandidates.append(position);
        }

        output.append(evaluation.replacements[index]);
        reading = starts[macro.range.last + 1];
    }
    output.append(content.mid(reading));
    evaluation.output = output.text();
}

QCoro::Task<> MacroEvaluator::resolve(Evaluation &evaluation)
{
    using namespace PositionTables;
    // A pass that removed structure: positions in removed text are dropped,
    // the rest move along.
    const auto takeResolvedText = [&evaluation](const ResolvedText &resolved) {
        evaluation.output = resolved.text;
        evaluation.cursorCandidates
            = mapPositions(keepIncludedPositions(evaluation.cursorCandidates, resolved.visibility), resolved.offsets);
        evaluation.keystrokes
            = mapKeystrokes(keepIncludedKeystrokes(evaluation.keystrokes, resolved.visibility), resolved.offsets);
    };
    if (const auto values = sectionValues(evaluation.context, evaluation.fields, evaluation.output))
        takeResolvedText(resolveOptionalSections(evaluation.output, *values));
    if (ConditionalBlockProcessor::containsMarker(evaluation.output))
        takeResolvedText(ConditionalBlockProcessor::resolve(
            evaluation.output, conditionVariables(evaluation.context, evaluation.fields)));
    if (evaluation.output.contains(QChar(MarkerCharacters::aiStart))) {
        const PlaceholderResolution resolved
            = co_await resolveAIPlaceholders(evaluation.output, evaluation.pendingAIRequests, evaluation.cancellation);
        evaluation.output = resolved.text;
        evaluation.cursorCandidates = mapPositions(evaluation.cursorCandidates, resolved.offsets);
        evaluation.keystrokes = mapKeystrokes(evaluation.keystrokes, resolved.offsets);
    }
}

QString MacroEvaluator::fillInValueKey(
    const std::optional<QString> &name, QStringView kind, qsizetype index, const QStringList &path)
{
    if (name)
        return *name;
    QStringList parts = path;
    parts.append(kind.toString() + QString::number(index));
    return QStringLiteral("__verbatix_unnamed__/") + parts.join(u'/');
}
