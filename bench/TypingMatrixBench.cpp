// Typing on while an expansion lands: for each application (the typing
// target's line edit and editor, zenity's GTK entry and text view, gedit,
// xterm, GNOME Text Editor (GTK 4), AbiWord)
// and each snippet of the matrix (plain text, a date, a Tab key, Markdown, a
// fill-in), the abbreviation and " and more" are typed as one stream at 15,
// 30, 60 and 120 ms between key presses, each key held 60-100 ms. A run is
// exact when the field ends as its earlier text, the expansion and " and
// more" (a fill-in: what reached its panel in the field, the rest after it)
// and the clipboard holds what it held before. Prints exact/total per cell;
// VERBATIX_MATRIX_RUNS sets the runs per cell (50), VERBATIX_MATRIX_CASES
// the cases by name (all; "signature,date"), VERBATIX_MATRIX_GAPS the gaps
// in ms (all; "30,60"), --benchmark_filter the applications. The
// back-to-back rows type twelve delimiter abbreviations
// and " end" in one stream at 66 ms between presses into the editor, the
// GTK text view, gedit, GNOME Text Editor (GTK 4), xterm, Firefox's
// textarea and AbiWord: exact when all
// expanded in order and the clipboard came back once, after the last; they
// print the counts of clipboard owners and the time from the last key until
// the text was complete (bench/RichPasteBench.cpp has Chromium's). Then the rows where the expansion must not land
// (30 runs each): a 1.5 s script snippet typed into the line edit while the
// user clicks into the editor of a second typing target, or while another
// program grabs the keyboard (exact when the abbreviation stays as typed,
// the other program's text and keys are untouched and the expansion is
// copied); ";year" and Return at a bash prompt in xterm (exact when bash
// ran the line as typed and the next line as typed); and ";sig", Return and
// "z" into xterm at 30, 60 and 120 ms (exact when the line ends after the
// expansion, or, where the Return went down before the keyboards were
// held, when the line stays as typed and the expansion is copied, counted
// apart). Each row prints exact/runs and the load average. The rows of one
// expansion typed straight on (30 runs each) go into the Qt line edit,
// gedit, GNOME Text Editor, xterm and Konsole running bash and the Firefox
// and Chromium textareas: ";slow" and three words at 150 ms, the fill-in typed on at 30
// and 60 ms and then filled in with Ctrl+Return, and the snippet whose
// caret mark lies 400 characters back with three words typed on at 30 and
// 60 ms. Those last rows tell each run by the rule the product says it
// followed (its own log, collected in this process): exact at the mark
// (the caret went back while the keys were held), exact by the late rule
// (the hold ended first, the application taking the paste late: the keys
// held follow the snippet's end, the rest land at the mark) or wrong; each
// wrong run is printed with its log.
//
// Every miss is printed on stderr as it happens, with the run's number and
// its wall-clock times. To match it with the product's own account, run with
// QT_LOGGING_RULES="com.verbatix.Verbatix.*.debug=true" and
// QT_MESSAGE_PATTERN="%{time hh:mm:ss.zzz} %{category}: %{message}": the
// services run in this process, so their log lines go to the same stderr.

#include "BackToBackRow.h"
#include "CaretMarkRule.h"
#include "DesktopRigs.h"
#include "MatrixRuns.h"
#include "ProductLog.h"
#include "e2e/richpaste/ChromiumPage.h"
#include "e2e/typingmatrix/ClipboardRows.h"
#include "e2e/typingmatrix/KeyboardElsewhereRows.h"
#include "e2e/typingmatrix/TerminalRows.h"
#include "e2e/typingmatrix/TypingMatrix.h"

#include "testsupport/DesktopSession.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <iostream>

namespace {

using namespace std::chrono_literals;
using namespace TypingMatrix;

// Whether VERBATIX_MATRIX_<list> names the item, or is not set.
bool isChosen(const char *list, const QString &item)
{
    const QString chosen = qEnvironmentVariable((QByteArrayLiteral("VERBATIX_MATRIX_") + list).constData());
    return chosen.isEmpty() || chosen.split(u',').contains(item);
}

// Made on first use, ended with the benchmarks (DesktopRigs.h).
Rig &rig()
{
    // The script snippet's runner, where the environment names none.
    if (qEnvironmentVariableIsEmpty("VERBATIX_JSRUNNER_PATH"))
        qputenv("VERBATIX_JSRUNNER_PATH", VERBATIX_JSRUNNER_BUILD_PATH);
    return desktopRig<Rig>();
}

// The target `make` gives, started; none when it or the rig could not start,
// and the benchmark then says why.
std::unique_ptr<Target> started(benchmark::State &state, const std::function<std::unique_ptr<Target>()> &make)
{
    if (!rig().failure().isEmpty()) {
        state.SkipWithError(rig().failure().toStdString().c_str());
        return nullptr;
    }
    std::unique_ptr<Target> target = make();
    if (!target->startFailure().isEmpty()) {
        state.SkipWithError(target->startFailure().toStdString().c_str());
        return nullptr;
    }
    return target;
}

std::unique_ptr<Target> startedTarget(benchmark::State &state, TargetKind kind)
{
    return started(state, [kind] { return rig().target(kind); });
}

// One run of a row: whether it was exact and, when not, what went wrong;
// whether the expansion was rightly copied instead of typed.
struct RowRun
{
    bool exact;
    QString miss;
    bool copiedInstead = false;
};

RowRun rowRunOf(const RunOutcome &outcome)
{
    return {outcome.exact,
        QStringLiteral("got \"%1\"%2")
            .arg(outcome.got, outcome.clipboardRestored ? QString() : QStringLiteral(" (clipboard)")),
        outcome.copiedInstead};
}

void BM_TypingOnWhileAnExpansionLands(benchmark::State &state)
{
    const std::unique_ptr<Target> target = startedTarget(state, TargetKind(state.range(0)));
    if (!target)
        return;
    const int runs = matrixRunsOr(50);
    int exact = 0;
    int total = 0;
    for (auto _ : state) {
        for (const Case &matrixCase : cases()) {
            if (!canType(matrixCase, *target) || !isChosen("CASES", QString::fromUtf8(matrixCase.name)))
                continue;
            std::cout << target->name().toStdString() << " | " << matrixCase.name;
            for (const milliseconds gap : {15ms, 30ms, 60ms, 120ms}) {
                if (!isChosen("GAPS", QString::number(gap.count())))
                    continue;
                int cellExact = 0;
                double gapSum = 0;
                int gapCount = 0;
                for (int run = 0; run < runs; ++run) {
                    const QTime startedAt = wallClock();
                    const RunOutcome outcome = runCase(rig().services(), rig().typist(), *target, matrixCase, gap);
                    cellExact += outcome.exact ? 1 : 0;
                    for (const double measured : outcome.gaps) {
                        gapSum += measured;
                        ++gapCount;
                    }
                    if (!outcome.exact)
                        printMiss(QStringLiteral("%1, %2, %3 ms")
                                      .arg(target->name(), QString::fromUtf8(matrixCase.name))
                                      .arg(gap.count()),
                            run, startedAt, rowRunOf(outcome).miss);
                }
                exact += cellExact;
                total += runs;
                std::cout << " | " << gap.count() << " ms (" << (gapCount ? gapSum / gapCount : 0.0)
                          << " measured): " << cellExact << '/' << runs;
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
    ->Arg(int(TargetKind::Gtk4Editor))
    ->Arg(int(TargetKind::AbiWord))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The rows of one expansion typed straight on, each where the keys meet it
// hardest: three words during a 1.5 s script, a fill-in typed on and then
// filled in, and three words after a snippet whose caret mark lies 400
// characters back.
enum class TypedOnRow { slowScript, fillIn30, fillIn60, farCursor30, farCursor60 };

struct TypedOnCell
{
    const char *name;
    const Case &matrixCase;
    milliseconds gap;
};

TypedOnCell cellOf(TypedOnRow row)
{
    const auto matrixCase = [](const char *name) -> const Case & {
        const QList<Case> &all = cases();
        return *std::find_if(
            all.cbegin(), all.cend(), [name](const Case &candidate) { return qstrcmp(candidate.name, name) == 0; });
    };
    switch (row) {
    case TypedOnRow::slowScript:
        return {"slow script + three words", slowCase(), 150ms};
    case TypedOnRow::fillIn30:
        return {"fill-in typed on", matrixCase("fillIn"), 30ms};
    case TypedOnRow::fillIn60:
        return {"fill-in typed on", matrixCase("fillIn"), 60ms};
    case TypedOnRow::farCursor30:
        return {"cursor 400 back + three words", matrixCase("farCursor"), 30ms};
    case TypedOnRow::farCursor60:
        return {"cursor 400 back + three words", matrixCase("farCursor"), 60ms};
    }
    Q_UNREACHABLE();
}

// Runs the row `runs` times; prints exact/runs with the load, how many of
// the exact runs copied the expansion, and each miss as it happens.
void measureRow(benchmark::State &state, const QString &name, int runs, const std::function<RowRun()> &runOnce)
{
    int exact = 0;
    int copied = 0;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            const QTime startedAt = wallClock();
            const RowRun outcome = runOnce();
            exact += outcome.exact ? 1 : 0;
            copied += outcome.exact && outcome.copiedInstead ? 1 : 0;
            if (!outcome.exact)
                printMiss(name, run, startedAt, outcome.miss);
        }
    }
    std::cout << name.toStdString() << ": " << exact << '/' << runs;
    if (copied > 0)
        std::cout << ", " << copied << " copied instead";
    std::cout << " (load " << loadAverage().toStdString() << ")" << std::endl;
    state.counters["exact"] = exact;
    state.counters["runs"] = runs;
}

// The typed-on rows' applications go on past the matrix's own to
// Chromium's textarea, in a browser of the row's own, and bash in Konsole.
constexpr int chromiumTextarea = int(TargetKind::AbiWord) + 1;
constexpr int konsoleShell = chromiumTextarea + 1;

// Where bash reads the line, a terminal's caret moves too.
std::unique_ptr<Target> startedTypedOnTarget(benchmark::State &state, int application)
{
    if (application == chromiumTextarea)
        return started(state, [] {
            return std::make_unique<RichPaste::ChromiumField>(
                std::make_unique<RichPaste::ChromiumPage>(DesktopSession::shared()), RichPaste::Field::plainBox,
                rig().services(), rig().typist());
        });
    if (TargetKind(application) == TargetKind::Xterm)
        return started(state, [] { return makeShellTarget(rig()); });
    if (application == konsoleShell)
        return started(state, [] { return makeShellTarget(rig(), Terminal::konsole); });
    return startedTarget(state, TargetKind(application));
}

// The caret-mark rows, by the rule the product says it followed in each
// run (CaretMarkRule.h): prints how many runs were exact at the mark, how
// many exact by the late rule (each with the product's account of it), and
// how many wrong (each with the run's log), with the load.
void measureCaretMarkRow(
    benchmark::State &state, const QString &name, int runs, Target &target, const TypedOnCell &cell)
{
    using namespace CaretMarkRule;
    const Case &matrixCase = cell.matrixCase;
    const QString beforeMark = target.earlierText() + QString::fromUtf8(matrixCase.expansion);
    ProductLog log({QStringLiteral("TextInserter"), QStringLiteral("CaretMove"), QStringLiteral("KeyboardHold")});
    int atTheMark = 0;
    int byTheLateRule = 0;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            const QTime startedAt = wallClock();
            log.take();
            const RunOutcome outcome = runCase(rig().services(), rig().typist(), target, matrixCase, cell.gap);
            const QStringList lines = log.take();
            const Reading reading = read(lines, beforeMark, matrixCase.typedOn, matrixCase.afterCaret);
            const bool exact = outcome.clipboardRestored && reading.expected.contains(outcome.got);
            if (exact && reading.rule == Rule::atTheMark)
                ++atTheMark;
            if (exact && reading.rule == Rule::lateHold) {
                ++byTheLateRule;
                std::cerr << name.toStdString() << ", run " << run + 1
                          << ", exact by the late rule: " << reading.account.toStdString() << std::endl;
            }
            if (!exact)
                printMiss(name, run, startedAt,
                    QStringLiteral("%1 (%2); %3\n  %4")
                        .arg(QString::fromUtf8(nameOf(reading.rule)), reading.account, rowRunOf(outcome).miss,
                            lines.join(QStringLiteral("\n  "))));
        }
    }
    const int wrong = runs - atTheMark - byTheLateRule;
    std::cout << name.toStdString() << ": exact at the mark " << atTheMark << ", exact by the late rule "
              << byTheLateRule << ", wrong " << wrong << " of " << runs << " (load " << loadAverage().toStdString()
              << ")" << std::endl;
    state.counters["exactAtTheMark"] = atTheMark;
    state.counters["exactByTheLateRule"] = byTheLateRule;
    state.counters["wrong"] = wrong;
    state.counters["runs"] = runs;
}

void BM_OneExpansionTypedStraightOn(benchmark::State &state)
{
    const std::unique_ptr<Target> target = startedTypedOnTarget(state, int(state.range(0)));
    if (!target)
        return;
    const TypedOnCell cell = cellOf(TypedOnRow(state.range(1)));
    const QString name = target->name() + QStringLiteral(" | %1 | %2 ms").arg(cell.name).arg(cell.gap.count());
    if (!cell.matrixCase.afterCaret.isEmpty()) {
        measureCaretMarkRow(state, name, matrixRunsOr(30), *target, cell);
        return;
    }
    measureRow(state, name, matrixRunsOr(30),
        [&] { return rowRunOf(runCase(rig().services(), rig().typist(), *target, cell.matrixCase, cell.gap)); });
}
BENCHMARK(BM_OneExpansionTypedStraightOn)
    ->ArgNames({"application", "row"})
    ->ArgsProduct({{int(TargetKind::QtLineEdit), int(TargetKind::Gedit), int(TargetKind::Gtk4Editor),
                       int(TargetKind::Xterm), int(TargetKind::FirefoxTextarea), chromiumTextarea, konsoleShell},
        benchmark::CreateDenseRange(int(TypedOnRow::slowScript), int(TypedOnRow::farCursor60), 1)})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_AbbreviationsTypedBackToBack(benchmark::State &state)
{
    const std::unique_ptr<Target> target = startedTarget(state, TargetKind(state.range(0)));
    if (!target)
        return;
    measureBackToBack(state, target->name() + QStringLiteral(" | back to back | %1 ms").arg(backToBackGap.count()),
        matrixRunsOr(50), [&] { return runBackToBack(rig().services(), rig().typist(), *target, backToBackGap); });
}
BENCHMARK(BM_AbbreviationsTypedBackToBack)
    ->ArgName("application")
    ->Arg(int(TargetKind::QtEditor))
    ->Arg(int(TargetKind::GtkTextView))
    ->Arg(int(TargetKind::Gedit))
    ->Arg(int(TargetKind::Gtk4Editor))
    ->Arg(int(TargetKind::Xterm))
    ->Arg(int(TargetKind::FirefoxTextarea))
    ->Arg(int(TargetKind::AbiWord))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_ExpansionReadyWhenTheKeyboardIsElsewhere(benchmark::State &state)
{
    const std::unique_ptr<Target> typedIn = startedTarget(state, TargetKind::QtLineEdit);
    const std::unique_ptr<Target> other = typedIn ? startedTarget(state, TargetKind::QtEditor) : nullptr;
    if (!other)
        return;
    const auto where = KeyboardElsewhere(state.range(0));
    measureRow(state, QStringLiteral("a 1.5 s script and ") + nameOf(where), matrixRunsOr(30), [&] {
        const ElsewhereOutcome outcome
            = runKeyboardElsewhere(rig().services(), rig().typist(), *typedIn, *other, where);
        return RowRun {outcome.isGood(), outcome.miss};
    });
}
BENCHMARK(BM_ExpansionReadyWhenTheKeyboardIsElsewhere)
    ->ArgName("where")
    ->DenseRange(int(KeyboardElsewhere::clickIntoAnotherApplication), int(KeyboardElsewhere::clickIntoTheFieldTypedIn))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_ReturnAfterAnAbbreviationAtAShellsPrompt(benchmark::State &state)
{
    const std::unique_ptr<Target> shell = started(state, [] { return makeShellTarget(rig()); });
    if (!shell)
        return;
    const milliseconds gap(state.range(0));
    measureRow(state, shell->name() + QStringLiteral(" | \"echo it is ;year\" and Return | %1 ms").arg(gap.count()),
        matrixRunsOr(30),
        [&] { return rowRunOf(runReturnAfterAnAbbreviationInAShell(rig().services(), rig().typist(), *shell, gap)); });
}
BENCHMARK(BM_ReturnAfterAnAbbreviationAtAShellsPrompt)
    ->ArgName("gapMs")
    ->Arg(30)
    ->Arg(120)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_ReturnRightAfterAnAbbreviation(benchmark::State &state)
{
    const std::unique_ptr<Target> xterm = startedTarget(state, TargetKind::Xterm);
    if (!xterm)
        return;
    const milliseconds gap(state.range(0));
    measureRow(state, xterm->name() + QStringLiteral(" | \";sig\", Return, \"z\" | %1 ms").arg(gap.count()),
        matrixRunsOr(30),
        [&] { return rowRunOf(runReturnRightAfterAnAbbreviation(rig().services(), rig().typist(), *xterm, gap)); });
}
BENCHMARK(BM_ReturnRightAfterAnAbbreviation)
    ->ArgName("gapMs")
    ->Arg(30)
    ->Arg(60)
    ->Arg(120)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_AClipboardManagerAndALateTerminal(benchmark::State &state)
{
    const std::unique_ptr<Target> xterm = startedTarget(state, TargetKind::Xterm);
    if (!xterm)
        return;
    const milliseconds stall(state.range(0));
    measureRow(state,
        xterm->name() + QStringLiteral(" | a clipboard manager, the terminal stopped %1 ms").arg(stall.count()),
        matrixRunsOr(30), [&] {
            return rowRunOf(runWithAClipboardManagerAndALateTerminal(rig().services(), rig().typist(), *xterm, stall));
        });
}
BENCHMARK(BM_AClipboardManagerAndALateTerminal)
    ->ArgName("stallMs")
    ->Arg(300)
    ->Arg(800)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_AStoppedClipboardOwner(benchmark::State &state)
{
    const std::unique_ptr<Target> editor = startedTarget(state, TargetKind::QtEditor);
    if (!editor)
        return;
    measureRow(state, editor->name() + QStringLiteral(" | a stopped clipboard owner, typed on with a Return"),
        matrixRunsOr(30),
        [&] { return rowRunOf(runWithAStoppedClipboardOwner(rig().services(), rig().typist(), *editor)); });
}
BENCHMARK(BM_AStoppedClipboardOwner)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
