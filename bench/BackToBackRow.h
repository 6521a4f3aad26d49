#pragma once

#include "MatrixRuns.h"
#include "e2e/typingmatrix/TypingMatrix.h"

#include <QMap>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>

// The text is complete and the clipboard back this soon after the last key.
inline constexpr std::chrono::milliseconds backToBackDoneWithin {1500};

// Runs the back-to-back row `runs` times. Prints exact/runs; how often the
// clipboard got each count of owners (one per abbreviation and one restore
// is right); the time from the last key until the text was complete and
// the clipboard back, median and slowest; the load before and after; and
// each miss, and each exact run done later than backToBackDoneWithin, as
// it happens, with its wall-clock times for the product's log.
inline void measureBackToBack(
    benchmark::State &state, const QString &name, int runs, const std::function<TypingMatrix::RunOutcome()> &runOnce)
{
    const QString loadBefore = loadAverage();
    int exact = 0;
    QMap<int, int> ownerCounts;
    QList<qint64> done;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            const QTime startedAt = wallClock();
            const TypingMatrix::RunOutcome outcome = runOnce();
            exact += outcome.exact ? 1 : 0;
            ++ownerCounts[outcome.clipboardOwners];
            if (outcome.doneAfterLastKey)
                done.append(outcome.doneAfterLastKey->count());
            if (!outcome.exact)
                printMiss(name, run, startedAt,
                    QStringLiteral("got \"%1\"; %2").arg(outcome.got, TypingMatrix::backToBackFigures(outcome)));
            else if (outcome.doneAfterLastKey > backToBackDoneWithin)
                printMiss(name, run, startedAt, QStringLiteral("late: ") + TypingMatrix::backToBackFigures(outcome));
        }
    }
    std::sort(done.begin(), done.end());
    QStringList owners;
    for (auto count = ownerCounts.cbegin(); count != ownerCounts.cend(); ++count)
        owners.append(QStringLiteral("%1 owners ×%2").arg(count.key()).arg(count.value()));
    std::cout << name.toStdString() << ": " << exact << '/' << runs << "; " << owners.join(u", ").toStdString()
              << "; done after the last key: ";
    if (done.isEmpty())
        std::cout << "never";
    else
        std::cout << "median " << done[done.size() / 2] << " ms, slowest " << done.last() << " ms";
    std::cout << " (load " << loadBefore.toStdString() << "–" << loadAverage().toStdString() << ")" << std::endl;
    state.counters["exact"] = exact;
    state.counters["runs"] = runs;
    state.counters["oneRestore"] = ownerCounts.value(TypingMatrix::backToBackCount + 1);
    if (!done.isEmpty())
        state.counters["slowestDoneMs"] = double(done.last());
}
