#include "macros/DateEnvironment.h"
#include "ui/editor/model/MacroBuilderDraft.h"
#include "ui/editor/model/MacroBuilderFieldNames.h"

#include <benchmark/benchmark.h>

namespace {

// A draft of each kind with every value typed, the way it looks mid-edit.
MacroBuilderDraft typedDraft(MacroBuilderKind kind)
{
    MacroBuilderDraft draft(kind, QStringLiteral("Dear team, thanks for the update."));
    draft.inputLabel = QStringLiteral("Customer: Name");
    draft.inputDefaultValue = QStringLiteral("Valued \\ Customer");
    draft.selectLabel = QStringLiteral("Priority");
    draft.selectOptions = {QStringLiteral("Low"), QStringLiteral("High, urgent"), QStringLiteral("a=b")};
    draft.selectDefaultOption = QStringLiteral("Low");
    draft.optionalLabel = QStringLiteral("Include Follow-up");
    draft.conditionVariable = QStringLiteral("Genre");
    draft.conditionValue = QStringLiteral("rock and \"roll\"");
    draft.conditionIncludeElse = true;
    draft.aiPrompt = QStringLiteral("Tone: model = formal, then summarise $selected in three bullet points");
    draft.aiProviderOverride = AIProviderOverrideOption::Ollama;
    draft.aiModelOverride = QStringLiteral("llama3.2");
    draft.utilityKind = UtilityMacroKind::NestedSnippet;
    draft.nestedSnippetAbbreviation = QStringLiteral(";sig");
    return draft;
}

// One keystroke in the popover: a field changes, then the preview text,
// the brace check and the description are made afresh.
void BM_KeystrokePreview(benchmark::State &state)
{
    const auto kind = MacroBuilderKind(state.range(0));
    MacroBuilderDraft draft = typedDraft(kind);
    const DateEnvironment environment = DateEnvironment::system();
    for (auto _ : state) {
        draft.inputLabel += u'x';
        draft.aiPrompt += u'x';
        draft.conditionValue += u'x';
        benchmark::DoNotOptimize(draft.generatedMacro());
        benchmark::DoNotOptimize(draft.braceRefusal());
        benchmark::DoNotOptimize(draft.summary(environment));
        if (draft.inputLabel.size() > 200)
            draft = typedDraft(kind);
    }
    state.SetLabel(title(kind).toStdString());
}
BENCHMARK(BM_KeystrokePreview)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// The date preview, warm: formatters are made once per locale and style.
void BM_DatePreview(benchmark::State &state)
{
    MacroBuilderDraft draft(MacroBuilderKind::DateMath, QString());
    draft.dateUseOffset = true;
    draft.dateOffsetUnit = DateOffsetUnit::Months;
    draft.dateFormatPreset = DateFormatPreset(state.range(0));
    draft.dateCustomFormat = QStringLiteral("%A, %d %B %Y");
    const DateEnvironment environment = DateEnvironment::system();
    benchmark::DoNotOptimize(draft.summary(environment));
    for (auto _ : state) {
        draft.dateOffsetValue += 1;
        benchmark::DoNotOptimize(draft.generatedMacro());
        benchmark::DoNotOptimize(draft.summary(environment));
    }
    state.SetLabel(displayName(draft.dateFormatPreset).toStdString());
}
BENCHMARK(BM_DatePreview)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

// 100 KB of content with 500 fill-in fields, half of them repeated names.
void BM_DetectedFieldNames(benchmark::State &state)
{
    QString content;
    for (int i = 0; i < 500; ++i) {
        content += QStringLiteral("Thanks for writing; we will answer within two working days. ").repeated(3);
        content += i % 2 ? QStringLiteral("{{input:Field %1}}").arg(i)
                         : QStringLiteral("{{select:name=Field %1:options=a,b}}").arg(i / 4);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(detectedFieldNames(content));
    state.SetLabel(std::to_string(content.size() / 1000) + "k characters");
}
BENCHMARK(BM_DetectedFieldNames)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
