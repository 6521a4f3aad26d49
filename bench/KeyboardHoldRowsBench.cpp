// The rows that meet the hold of the user's keyboards where it is hardest
// (tests/e2e/typingmatrix/KeyboardHoldRows.h), typed on the display's own
// keyboard into the typing target's line edit: a 1.5 s script with " abc"
// typed on, a stopped clipboard owner, Control held across the hold's end
// followed by a Quick Search pick and an ExpandSnippet call, a main thread
// stalled 6 s with the keyboards held, and chords pressed 0, 50 and 100 ms
// after an expansion's delimiter. A run is exact when the field ends as
// expected, the keys typed on reached the application within 3 s and no key
// is down on any keyboard afterwards; a chord's run also when its owner got
// it, the clipboard is right and no key of ours reached another program's
// grab (an expansion copied because the chord's grab held the keyboard is
// exact). Prints exact/runs per row, how many were copied, and the slowest
// arrival of the keys typed on; VERBATIX_MATRIX_RUNS sets the runs
// per row (30). A last row types on 50 ms after the snippet shows and gives
// the keys' delay in reaching the application.

#include "DesktopRigs.h"
#include "MatrixRuns.h"
#include "e2e/typingmatrix/KeyboardHoldRows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace TypingMatrix;

// Made on first use, ended with the benchmarks (DesktopRigs.h).
KeyboardHoldRows &rows()
{
    if (qEnvironmentVariableIsEmpty("VERBATIX_JSRUNNER_PATH"))
        qputenv("VERBATIX_JSRUNNER_PATH", VERBATIX_JSRUNNER_BUILD_PATH);
    return desktopRig<KeyboardHoldRows>();
}

// Runs one row; its exactness, the first miss and, where measured, the
// arrival of the keys typed on.
struct RowRun
{
    bool exact;
    std::string miss;
    qint64 reachedAfterMs = -1;
    // The expansion copied, not typed, as a shortcut's grab held the keyboard.
    bool copied = false;
};

void measure(benchmark::State &state, const std::string &name, const std::function<RowRun()> &runOnce)
{
    if (!rows().failure().isEmpty()) {
        state.SkipWithError(rows().failure().toStdString().c_str());
        return;
    }
    const int runs = matrixRunsOr(30);
    int exact = 0;
    qint64 slowest = -1;
    int copied = 0;
    std::string firstMiss;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            const RowRun outcome = runOnce();
            exact += outcome.exact ? 1 : 0;
            slowest = std::max(slowest, outcome.reachedAfterMs);
            copied += outcome.copied ? 1 : 0;
            if (!outcome.exact && firstMiss.empty())
                firstMiss = outcome.miss;
        }
    }
    std::cout << name << ": " << exact << '/' << runs;
    if (copied > 0)
        std::cout << " (" << copied << " copied)";
    if (slowest >= 0)
        std::cout << ", keys typed on reached the application within " << slowest << " ms";
    std::cout << std::endl;
    if (!firstMiss.empty())
        std::cerr << name << ", first miss: " << firstMiss << '\n';
    state.counters["exact"] = exact;
    state.counters["runs"] = runs;
}

void BM_HoldRow(benchmark::State &state)
{
    const auto row = HoldRow(state.range(0));
    measure(state, nameOf(row).toStdString(), [row] {
        const HoldRowOutcome outcome = rows().run(row);
        return RowRun {outcome.isGood(),
            "got \"" + outcome.got.toStdString() + "\" after " + std::to_string(outcome.reachedAfterMs)
                + " ms, keys down: " + outcome.keysDown.toStdString(),
            outcome.reachedAfterMs};
    });
}
BENCHMARK(BM_HoldRow)
    ->ArgName("row")
    ->DenseRange(int(HoldRow::slowScript), int(HoldRow::stalledMainThread))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_ChordAfterAnExpansion(benchmark::State &state)
{
    const auto owner = ChordOwner(state.range(0));
    const milliseconds after(state.range(1));
    measure(state, nameOf(owner).toStdString() + ", " + std::to_string(after.count()) + " ms after the delimiter",
        [owner, after] {
            const ChordOutcome outcome = rows().runChord(owner, after);
            return RowRun {outcome.isGood(),
                std::string(outcome.reached ? "" : "not reached, ") + "got \"" + outcome.got.toStdString()
                    + "\", clipboard " + (outcome.clipboardRight ? "right" : "wrong") + ", "
                    + std::to_string(outcome.strayKeys)
                    + " keys at the other grab, keys down: " + outcome.keysDown.toStdString(),
                -1, outcome.copied};
        });
}
BENCHMARK(BM_ChordAfterAnExpansion)
    ->ArgNames({"owner", "afterMs"})
    ->ArgsProduct(
        {{int(ChordOwner::quickSearch), int(ChordOwner::otherProgram), int(ChordOwner::application)}, {0, 50, 100}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Keys typed 50 ms after the snippet shows, as a person goes on typing: the
// delay from the space's press to the application showing it, p50 and
// slowest, over the runs.
void BM_KeysTypedAfterTheSnippetShows(benchmark::State &state)
{
    if (!rows().failure().isEmpty()) {
        state.SkipWithError(rows().failure().toStdString().c_str());
        return;
    }
    const milliseconds after(state.range(0));
    const int runs = matrixRunsOr(30);
    int exact = 0;
    std::vector<qint64> delays;
    std::string firstMiss;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            const TypedAfterOutcome outcome = rows().runTypedAfterTheSnippet(after);
            exact += outcome.isGood() ? 1 : 0;
            if (outcome.reachedAfterMs >= 0)
                delays.push_back(outcome.reachedAfterMs);
            if (!outcome.isGood() && firstMiss.empty())
                firstMiss = "got \"" + outcome.got.toStdString() + "\"";
        }
    }
    std::sort(delays.begin(), delays.end());
    const qint64 median = delays.empty() ? -1 : delays[delays.size() / 2];
    const qint64 slowest = delays.empty() ? -1 : delays.back();
    std::cout << "keys typed " << after.count() << " ms after the snippet shows: " << exact << '/' << runs
              << " exact, reached the application after " << median << " ms (p50), " << slowest << " ms (slowest)"
              << std::endl;
    if (!firstMiss.empty())
        std::cerr << "keys typed after the snippet, first miss: " << firstMiss << '\n';
    state.counters["exact"] = exact;
    state.counters["runs"] = runs;
    state.counters["p50_ms"] = double(median);
    state.counters["max_ms"] = double(slowest);
}
BENCHMARK(BM_KeysTypedAfterTheSnippetShows)->ArgName("afterMs")->Arg(50)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
