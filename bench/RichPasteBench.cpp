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
// Every miss is printed on stderr as it happens, with the run's number, its
// wall-clock times and the page's edits of the run;
// bench/TypingMatrixBench.cpp says how to have the product's log beside them.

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
                const QTime startedAt = wallClock();
                const RunOutcome outcome = runCase(rig().services(), rig().typist(), field, snippet, gap);
                cellExact += outcome.exact ? 1 : 0;
                const bool shownFormatted = field.showsFormatted(snippet);
                cellFormatted += shownFormatted ? 1 : 0;
                if (!outcome.exact || !shownFormatted) {
                    const FieldReport shown = field.report();
                    printMiss(QStringLiteral("%1, %2, %3 ms")
                                  .arg(field.name(), QString::fromUtf8(snippet.name))
                                  .arg(gap.count()),
                        run, startedAt,
                        QStringLiteral("\"%1\"%2, bold \"%3\" in %4; the page's edits: %5")
                            .arg(outcome.got, outcome.clipboardRestored ? QString() : QStringLiteral(" (clipboard)"),
                                shown.boldText, shown.fonts.join(u" | "), field.takeEdits().join(u"; ")));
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
