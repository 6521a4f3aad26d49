#include "expansion/FillInViewModel.h"
#include "macros/MacroEvaluator.h"
#include "macros/SnippetLookup.h"

#include <QHash>

#include <benchmark/benchmark.h>

namespace {

class LetterParts final : public SnippetLookup
{
public:
    LetterParts()
    {
        for (int i = 0; i < 3; ++i) {
            Snippet snippet;
            snippet.abbreviation = u";part"_qs + QString::number(i);
            snippet.content
                = u"Part %1 of the letter, written on {{date}} for {{input:Field 0}}. "_qs.arg(i).repeated(4);
            m_snippets.insert(snippet.abbreviation, snippet);
        }
    }
    std::optional<Snippet> enabledSnippet(const QString &abbreviation) const override
    {
        const auto found = m_snippets.constFind(abbreviation);
        return found == m_snippets.cend() ? std::nullopt : std::optional<Snippet>(*found);
    }

private:
    QHash<QString, Snippet> m_snippets;
};

// About 10 KB: 20 fields of every kind, 3 nested snippets, optional sections
// and conditions between paragraphs of prose.
QString letter()
{
    QStringList fields;
    for (int i = 0; i < 10; ++i)
        fields << u"{{input:Field %1}}"_qs.arg(i);
    for (int i = 0; i < 4; ++i)
        fields << u"{{textarea:Note %1}}"_qs.arg(i);
    for (int i = 0; i < 3; ++i)
        fields << u"{{select:name=Tone %1:options=warm,formal,brief}}"_qs.arg(i);
    for (int i = 0; i < 3; ++i)
        fields << u"{{optional:Extra %1}}An extra paragraph.{{/optional}}"_qs.arg(i);
    const QString prose = u"Thank you for your order; it ships within the week and arrives soon. "_qs;
    QString content;
    for (int i = 0; i < 90; ++i) {
        content += prose + fields[i % fields.size()] + u' ';
        if (i % 6 == 0)
            content += u"{{if:Field 0 == Ann}}Hello Ann{{elseif:Tone 1 == brief}}Hi{{else}}Hello{{/if}} "_qs;
        if (i % 5 == 0)
            content += u"{{date:yyyy-MM-dd}} "_qs;
    }
    for (int i = 0; i < 3; ++i)
        content += u"{{snippet:;part"_qs + QString::number(i) + u"}} "_qs;
    return content;
}

// Every keystroke in the panel reads the preview once.
void BM_PreviewTextOfTenKilobytes(benchmark::State &state)
{
    const LetterParts lookup;
    EvaluationContext context;
    context.snippetStore = &lookup;
    context.capturedClipboard = u"clipboard text"_qs;
    const QString content = letter();
    MacroEvaluator evaluator {MacroEvaluator::Services {}};
    const MacroEvaluationResult first = QCoro::waitFor(evaluator.evaluate(content, context));
    FillInViewModel model;
    model.presentFields(first.fillInFields, content, first.parsedMacros, context, nullptr, nullptr);
    for (FillInFieldViewModel *field : model.fields())
        field->setValue(field->valueKey().startsWith(u"Extra") ? u"true"_qs : u"Ann"_qs);

    for (auto _ : state)
        benchmark::DoNotOptimize(model.previewText());
    state.counters["fields"] = double(model.fields().size());
    state.counters["kilobytes"] = double(content.toUtf8().size()) / 1024;
}
BENCHMARK(BM_PreviewTextOfTenKilobytes)->Unit(benchmark::kMillisecond);

} // namespace
