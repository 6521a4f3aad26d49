#include "rendering/ContentRenderer.h"
#include "rendering/HtmlWriter.h"
#include "rendering/RtfWriter.h"

#include <benchmark/benchmark.h>

namespace {

// A Swift-like code snippet repeated to about `bytes` characters, with
// every kind of token the passes paint.
QString codeOfSize(qsizetype bytes)
{
    const QString unit
        = QStringLiteral("@MainActor final class Greeter {\n"
                         "    private let names: [String] = [\"Ada\", \"Grace\"] // the people\n"
                         "    func greet(_ index: Int) -> String {\n"
                         "        /* pick one */ guard index < names.count else { return \"nobody\" }\n"
                         "        return String(format: \"Hello, %@! #%d\", names[index], 0x2A + 1_000)\n"
                         "    }\n"
                         "}\n");
    return unit.repeated(bytes / unit.size() + 1).left(bytes);
}

QString markdownOfLines(int lines)
{
    const QStringList unit = {
        QStringLiteral("## Section with **bold** words"),
        QStringLiteral("A paragraph with *emphasis*, `code`, ~~old~~ and [a link](https://example.com/page)."),
        QStringLiteral("- a bullet item with __strong__ text"),
        QStringLiteral("> a quoted line with snake_case_names"),
        QStringLiteral("```swift"),
        QStringLiteral("let answer = compute(42) // done"),
        QStringLiteral("```"),
        QString(),
    };
    QStringList result;
    for (int i = 0; i < lines; ++i)
        result.append(unit[i % unit.size()]);
    return result.join(u'\n');
}

void BM_HighlightCode100KB(benchmark::State &state)
{
    const QString code = codeOfSize(100 * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(ContentRenderer::highlightCode(code, u"swift", ContentRenderer::codeFontSize));
}
BENCHMARK(BM_HighlightCode100KB)->Unit(benchmark::kMillisecond);

void BM_RenderMarkdown2000Lines(benchmark::State &state)
{
    const QString markdown = markdownOfLines(2000);
    for (auto _ : state)
        benchmark::DoNotOptimize(ContentRenderer::renderMarkdown(markdown, ContentRenderer::markdownFontSize));
}
BENCHMARK(BM_RenderMarkdown2000Lines)->Unit(benchmark::kMillisecond);

// What a paste of the rendered Markdown costs on top of rendering it.
void BM_WriteRtfOf2000Lines(benchmark::State &state)
{
    const StyledText styled = ContentRenderer::renderMarkdown(markdownOfLines(2000), ContentRenderer::markdownFontSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(RtfWriter::write(styled, ContentRenderer::markdownFontSize));
}
BENCHMARK(BM_WriteRtfOf2000Lines)->Unit(benchmark::kMillisecond);

void BM_WriteHtmlOf2000Lines(benchmark::State &state)
{
    const StyledText styled = ContentRenderer::renderMarkdown(markdownOfLines(2000), ContentRenderer::markdownFontSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(HtmlWriter::write(styled, ContentRenderer::markdownFontSize));
}
BENCHMARK(BM_WriteHtmlOf2000Lines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
