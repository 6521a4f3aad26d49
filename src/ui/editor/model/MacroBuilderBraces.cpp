#include "ui/editor/model/MacroBuilderDraft.h"

#include <utility>
#include <vector>

namespace {

using LabeledValue = std::pair<const char *, QString>;

bool holdsBrace(const QString &text)
{
    return text.contains(u'{') || text.contains(u'}');
}

// The values the current kind writes between a macro's braces, with the
// label of the form field each comes from, in form order.
std::vector<LabeledValue> valuesInsideBraces(const MacroBuilderDraft &draft)
{
    switch (draft.kind) {
    case MacroBuilderKind::TextInput:
        return {
            {"Field Label / Variable Name", draft.inputLabel}, {"Default Value (Optional)", draft.inputDefaultValue}};
    case MacroBuilderKind::SelectDropdown: {
        std::vector<LabeledValue> values {{"Dropdown Label / Variable Name", draft.selectLabel}};
        for (const QString &option : draft.effectiveOptions())
            values.emplace_back("Options", option);
        values.emplace_back("Options", draft.selectDefaultOption);
        return values;
    }
    case MacroBuilderKind::OptionalSection:
        return {{"Checkbox Label", draft.optionalLabel}};
    case MacroBuilderKind::DateMath:
        if (draft.dateFormatPreset == DateFormatPreset::Custom)
            return {{"Custom Format Pattern", draft.dateCustomFormat}};
        return {};
    case MacroBuilderKind::Conditional: {
        std::vector<LabeledValue> values {{"Variable / Field Name", draft.conditionVariable}};
        if (draft.conditionOperator == ConditionalOperator::InList)
            values.emplace_back("Values (Comma-Separated)", draft.conditionValue);
        else if (draft.conditionOperator != ConditionalOperator::IsTruthy
            && draft.conditionOperator != ConditionalOperator::IsFalsy)
            values.emplace_back("Comparison Value", draft.conditionValue);
        return values;
    }
    case MacroBuilderKind::AiPrompt:
        return {{"Prompt Instruction", draft.aiPrompt}, {"Ollama Model Override (Optional)", draft.aiModelOverride}};
    case MacroBuilderKind::Utility:
        if (draft.utilityKind == UtilityMacroKind::NestedSnippet)
            return {{"Target Snippet Abbreviation", draft.nestedSnippetAbbreviation}};
        return {};
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace

std::optional<QString> MacroBuilderDraft::braceRefusal() const
{
    for (const auto &[label, value] : valuesInsideBraces(*this)) {
        if (holdsBrace(value))
            return QStringLiteral("Remove { and } from ") + QString::fromUtf8(label) + u'.';
    }
    return std::nullopt;
}
