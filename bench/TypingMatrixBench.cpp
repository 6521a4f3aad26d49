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
// applications.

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

int runsPerCell()
{
    bool ok = false;
    const int runs = qEnvironmentVariableIntValue("VERBATIX_MATRIX_RUNS", &ok);
    return ok && runs > 0 ? runs : 50;
}

// Made on first use and left to the end of the program: the services must
// go before the application object, which a static would outlive.
Rig &rig()
{
    static Rig *shared = new Rig;
    return *shared;
}

void BM_TypingOnWhileAnExpansionLands(benchmark::State &state)
{
    const auto kind = TargetKind(state.range(0));
    if (!rig().failure().isEmpty()) {
        state.SkipWithError(rig().failure().toStdString().c_str());
        return;
    }
    const std::unique_ptr<Target> target = rig().target(kind);
    if (!target->startFailure().isEmpty()) {
        state.SkipWithError(target->startFailure().toStdString().c_str());
        return;
    }
    const int runs = runsPerCell();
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

} // namespace
