// Rich pastes into Chromium: the typing matrix's Markdown snippet ("**bold**
// text") and a Rich Text snippet ("bold" in bold, then " text"), each
// followed by " and more" typed as one stream into the page's
// contenteditable and textarea at 30 and 120 ms between key presses, each
// key held 60-100 ms. A run is exact when the field ends as its earlier
// text, "bold text" and " and more" and the clipboard holds what it held
// before; the contenteditable's runs are formatted when "bold" alone is bold
// (and, for Markdown, all of its text is in the page's font). Prints exact
// and formatted per cell. Then the typing matrix's back-to-back row in the
// textarea. VERBATIX_MATRIX_RUNS sets the runs per cell and row (30).

#include "BackToBackRow.h"
#include "DesktopRigs.h"
#include "MatrixRuns.h"
#include "e2e/richpaste/ChromiumPage.h"

#include "testsupport/DesktopSession.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>

namespace {

using namespace std::chrono_literals;
using namespace TypingMatrix;
using namespace RichPaste;

// Made on first use, ended with the benchmarks (DesktopRigs.h).
Rig &rig()
{
    return desktopRig<Rig>();
}

// Chromium showing the page; none when it or the rig could not start, and
// the benchmark then says why.
std::unique_ptr<ChromiumPage> startedPage(benchmark::State &state)
{
    if (!rig().failure().isEmpty()) {
        state.SkipWithError(rig().failure().toStdString().c_str());
        return nullptr;
    }
    auto page = std::make_unique<ChromiumPage>(DesktopSession::shared());
    if (!page->startFailure().isEmpty()) {
        state.SkipWithError(page->startFailure().toStdString().c_str());
        return nullptr;
    }
    return page;
}

void BM_RichSnippetPastedIntoChromium(benchmark::State &state)
{
    const auto kind = Field(state.range(0));
    const Case snippet = richCases().value(state.range(1));
    const std::unique_ptr<ChromiumPage> page = startedPage(state);
    if (!page)
        return;
    ChromiumField field(*page, kind, rig().services(), rig().typist());
    const int runs = matrixRunsOr(30);
    int exact = 0;
    int formatted = 0;
    for (auto _ : state) {
        std::cout << field.name().toStdString() << ", " << snippet.name;
        for (const milliseconds gap : {30ms, 120ms}) {
            int cellExact = 0;
            int cellFormatted = 0;
            for (int run = 0; run < runs; ++run) {
                const RunOutcome outcome = runCase(rig().services(), rig().typist(), field, snippet, gap);
                cellExact += outcome.exact ? 1 : 0;
                const bool shownFormatted = field.showsFormatted(snippet);
                cellFormatted += shownFormatted ? 1 : 0;
                if (!outcome.exact || !shownFormatted) {
                    const FieldReport shown = field.report();
                    std::cerr << field.name().toStdString() << ", " << snippet.name << ", " << gap.count()
                              << " ms, miss: \"" << outcome.got.toStdString() << "\""
                              << (outcome.clipboardRestored ? "" : " (clipboard)") << ", bold \""
                              << shown.boldText.toStdString() << "\" in " << shown.fonts.join(u" | ").toStdString()
                              << '\n';
                }
            }
            exact += cellExact;
            formatted += cellFormatted;
            std::cout << " | " << gap.count() << " ms: exact " << cellExact << '/' << runs << ", formatted "
                      << cellFormatted << '/' << runs;
        }
        std::cout << std::endl;
    }
    state.counters["exact"] = exact;
    state.counters["formatted"] = formatted;
    state.counters["runs"] = 2 * runs;
}
BENCHMARK(BM_RichSnippetPastedIntoChromium)
    ->ArgNames({"field", "snippet"})
    ->ArgsProduct({{int(Field::richBox), int(Field::plainBox)}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The typing matrix's back-to-back row in the page's textarea.
void BM_AbbreviationsTypedBackToBackInChromium(benchmark::State &state)
{
    const std::unique_ptr<ChromiumPage> page = startedPage(state);
    if (!page)
        return;
    ChromiumField field(*page, Field::plainBox, rig().services(), rig().typist());
    measureBackToBack(state, field.name() + QStringLiteral(" | back to back | %1 ms").arg(backToBackGap.count()),
        matrixRunsOr(30), [&] { return runBackToBack(rig().services(), rig().typist(), field, backToBackGap); });
}
BENCHMARK(BM_AbbreviationsTypedBackToBackInChromium)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
