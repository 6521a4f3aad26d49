// Typing on while an expansion lands: for each application (the typing
// target's line edit and editor, zenity's GTK entry and text view, xterm)
// and each snippet of the matrix (plain text, a date, a Tab key, Markdown, a
// fill-in), the abbreviation and " and more" are typed as one stream at 15,
// 30, 60 and 120 ms between key presses, each key held 60-100 ms. A run is
// exact when the field ends as its earlier text, the expansion and " and
// more" (a fill-in: what reached its panel in the field, the rest after it)
// and the clipboard holds what it held before. Prints exact/total per cell;
// VERBATIX_MATRIX_RUNS sets the runs per cell (50), VERBATIX_MATRIX_CASES
// the cases by name (all; "signature,date"), --benchmark_filter the
// applications. The back-to-back rows type twelve delimiter abbreviations
// and " end" in one stream at 66 ms between presses into the editor, the
// GTK text view and xterm: exact when all expanded in order and the
// clipboard came back.

#include "MatrixRuns.h"
#include "e2e/typingmatrix/TypingMatrix.h"

#include <benchmark/benchmark.h>

#include <iostream>

namespace {

using namespace std::chrono_literals;
using namespace TypingMatrix;

bool isChosen(const Case &matrixCase)
{
    const QString chosen = qEnvironmentVariable("VERBATIX_MATRIX_CASES");
    return chosen.isEmpty() || chosen.split(u',').contains(QString::fromUtf8(matrixCase.name));
}

// Made on first use and left to the end of the program: the services must
// go before the application object, which a static would outlive.
Rig &rig()
{
    static Rig *shared = new Rig;
    return *shared;
}

// The application of the benchmark's argument, started; none when it or
// the rig could not start, and the benchmark then says why.
std::unique_ptr<Target> startedTarget(benchmark::State &state)
{
    if (!rig().failure().isEmpty()) {
        state.SkipWithError(rig().failure().toStdString().c_str());
        return nullptr;
    }
    std::unique_ptr<Target> target = rig().target(TargetKind(state.range(0)));
    if (!target->startFailure().isEmpty()) {
        state.SkipWithError(target->startFailure().toStdString().c_str());
        return nullptr;
    }
    return target;
}

void BM_TypingOnWhileAnExpansionLands(benchmark::State &state)
{
    const std::unique_ptr<Target> target = startedTarget(state);
    if (!target)
        return;
    const int runs = matrixRunsOr(50);
    int exact = 0;
    int total = 0;
    for (auto _ : state) {
        for (const Case &matrixCase : cases()) {
            if ((matrixCase.needsMultiLine && !target->isMultiLine()) || !isChosen(matrixCase))
                continue;
            std::cout << target->name().toStdString() << " | " << matrixCase.name;
            for (const milliseconds gap : {15ms, 30ms, 60ms, 120ms}) {
                int cellExact = 0;
                double gapSum = 0;
                int gapCount = 0;
                QString firstMiss;
                for (int run = 0; run < runs; ++run) {
                    const RunOutcome outcome = runCase(rig().services(), rig().typist(), *target, matrixCase, gap);
                    cellExact += outcome.exact ? 1 : 0;
                    for (const double measured : outcome.gaps) {
                        gapSum += measured;
                        ++gapCount;
                    }
                    if (!outcome.exact && firstMiss.isEmpty())
                        firstMiss
                            = outcome.got + (outcome.clipboardRestored ? QString() : QStringLiteral(" (clipboard)"));
                }
                exact += cellExact;
                total += runs;
                std::cout << " | " << gap.count() << " ms (" << (gapCount ? gapSum / gapCount : 0.0)
                          << " measured): " << cellExact << '/' << runs;
                if (!firstMiss.isEmpty())
                    std::cerr << target->name().toStdString() << ", " << matrixCase.name << ", " << gap.count()
                              << " ms, first miss: \"" << firstMiss.toStdString() << "\"\n";
            }
            std::cout << std::endl;
        }
    }
    state.counters["exact"] = exact;
    state.counters["runs"] = total;
}
BENCHMARK(BM_TypingOnWhileAnExpansionLands)
    ->ArgName("application")
    ->DenseRange(int(TargetKind::QtLineEdit), int(TargetKind::Xterm))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_AbbreviationsTypedBackToBack(benchmark::State &state)
{
    const std::unique_ptr<Target> target = startedTarget(state);
    if (!target)
        return;
    const int runs = matrixRunsOr(50);
    int exact = 0;
    for (auto _ : state) {
        QString firstMiss;
        for (int run = 0; run < runs; ++run) {
            const RunOutcome outcome = runBackToBack(rig().services(), rig().typist(), *target, backToBackGap);
            exact += outcome.exact ? 1 : 0;
            if (!outcome.exact && firstMiss.isEmpty())
                firstMiss = outcome.got + (outcome.clipboardRestored ? QString() : QStringLiteral(" (clipboard)"));
        }
        std::cout << target->name().toStdString() << " | back to back | " << backToBackGap.count() << " ms: " << exact
                  << '/' << runs << std::endl;
        if (!firstMiss.isEmpty())
            std::cerr << target->name().toStdString() << ", back to back, first miss: \"" << firstMiss.toStdString()
                      << "\"\n";
    }
    state.counters["exact"] = exact;
    state.counters["runs"] = runs;
}
BENCHMARK(BM_AbbreviationsTypedBackToBack)
    ->ArgName("application")
    ->Arg(int(TargetKind::QtEditor))
    ->Arg(int(TargetKind::GtkTextView))
    ->Arg(int(TargetKind::Xterm))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
