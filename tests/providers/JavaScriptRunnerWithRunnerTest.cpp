#include "platform/linux/LinuxScriptServiceConnection.h"
#include "providers/JavaScriptRunner.h"
#include "testsupport/ChildProcesses.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/TestTimeScale.h"

#include <QFile>

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <optional>
#include <vector>

// The client against the real VerbatixJSRunner processes.

using namespace std::chrono_literals;

namespace {

const QString runnerName = QStringLiteral("VerbatixJSRunner");

class JavaScriptRunnerWithRunnerTest : public ::testing::Test
{
protected:
    JavaScriptRunner makeRunner(
        std::chrono::milliseconds limit, QString runnerPath = ScriptRunnerLauncher::defaultRunnerPath())
    {
        launcher = std::make_shared<ScriptRunnerLauncher>(runnerPath);
        return JavaScriptRunner(
            LinuxScriptServiceConnection::connector(launcher),
            [] { return QtFuture::makeReadyFuture(QStringLiteral("copied")); }, limit, runSlots);
    }

    // Runners serving a run: the launcher's spare is waiting, and a runner
    // that was killed has ended even while the kernel still tears it down.
    QList<qint64> runningRunners() const
    {
        QList<qint64> running = childProcesses(runnerName);
        if (const auto spare = launcher ? launcher->spareProcessId() : std::nullopt)
            running.removeAll(*spare);
        running.removeIf([](qint64 id) { return isEnding(id); });
        return running;
    }

    // Killed (the kill is pending) or already exiting (the kernel's
    // PF_EXITING flag in stat) or a zombie.
    static bool isEnding(qint64 id)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
        QFile status(QStringLiteral("/proc/%1/status").arg(id));
        if (!stat.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
            return true;
        const QByteArray statLine = stat.readAll();
        const QList<QByteArray> fields = statLine.mid(statLine.lastIndexOf(')') + 2).split(' ');
        constexpr quint64 exitingFlag = 0x4;
        if (fields.size() < 7 || fields[0] == "Z" || (fields[6].toULongLong() & exitingFlag) != 0)
            return true;
        constexpr quint64 killBit = quint64(1) << (SIGKILL - 1);
        const QList<QByteArray> lines = status.readAll().split('\n');
        return std::any_of(lines.begin(), lines.end(), [](const QByteArray &line) {
            return (line.startsWith("SigPnd:") || line.startsWith("ShdPnd:"))
                && (line.mid(7).trimmed().toULongLong(nullptr, 16) & killBit) != 0;
        });
    }

    JavaScriptRunSlots runSlots {4};
    std::shared_ptr<ScriptRunnerLauncher> launcher;
};

TEST_F(JavaScriptRunnerWithRunnerTest, RunsScriptsInTheRunner)
{
    auto runner = makeRunner(30s);

    const JavaScriptResult value = QCoro::waitFor(runner.execute(QStringLiteral("[1 + 2, getClipboard()].join()")));
    EXPECT_EQ(value.output, QStringLiteral("3,copied"));
    EXPECT_TRUE(value.succeeded());

    const JavaScriptResult thrown = QCoro::waitFor(runner.execute(QStringLiteral("throw new Error('x')")));
    EXPECT_EQ(thrown.output, QString());
    ASSERT_TRUE(thrown.error.has_value());
    EXPECT_EQ(thrown.error->description(), QStringLiteral("JavaScript error: Error: x"));
    EXPECT_TRUE(waitUntil([this] { return runningRunners().isEmpty(); }));
}

TEST_F(JavaScriptRunnerWithRunnerTest, AResultTooLargeToReturnIsAnErrorOfItsOwn)
{
    auto runner = makeRunner(30s);

    // Under the engine's limits, but more bytes than the channel carries.
    const JavaScriptResult result = QCoro::waitFor(runner.execute(QStringLiteral("'é'.repeat(9 * 1024 * 1024)")));

    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->description(),
        QStringLiteral("JavaScript error: The script's result is too large to return (more than 16 MiB as text)"));
}

TEST_F(JavaScriptRunnerWithRunnerTest, MemoryBombsEndWithAnOutOfMemoryErrorAndTheNextRunWorks)
{
    // The memory ceiling, not the time limit, must end them: a busy machine
    // fills the heap slowly, so the limit here is far away. How soon a bomb
    // ends is measured in bench/JavaScriptRunnerBench.cpp.
    auto runner = makeRunner(scaledCeiling(120s));
    const QString bombs[] = {
        // The engine answers a single huge buffer with an exception...
        QStringLiteral("new Uint8Array(4 * 2 ** 30).fill(1).length"),
        // ...but crashes when many small objects exhaust its heap.
        QStringLiteral("const kept = []; for (;;) kept.push({n: kept.length}); 0"),
    };
    for (const QString &bomb : bombs) {
        const JavaScriptResult result = QCoro::waitFor(runner.execute(bomb));
        ASSERT_TRUE(result.error.has_value()) << qPrintable(bomb);
        EXPECT_TRUE(result.error->description().contains(QStringLiteral("out of memory"), Qt::CaseInsensitive))
            << qPrintable(result.error->description());

        EXPECT_EQ(QCoro::waitFor(runner.execute(QStringLiteral("1 + 2"))).output, QStringLiteral("3"));
    }
}

TEST_F(JavaScriptRunnerWithRunnerTest, EndlessScriptsEndAtTheLimitWithNoRunnerLeft)
{
    auto runner = makeRunner(300ms);
    std::vector<std::optional<JavaScriptResult>> results(5);
    for (size_t i = 0; i < results.size(); ++i) {
        runner.execute(QStringLiteral("while (true) {}")).then([&results, i](JavaScriptResult result) {
            results[i] = result;
        });
    }
    qsizetype mostRunners = 0;
    const bool allDone = waitUntil([&] {
        mostRunners = std::max(mostRunners, runningRunners().size());
        return std::all_of(results.begin(), results.end(), [](const auto &result) { return result.has_value(); });
    });

    ASSERT_TRUE(allDone);
    for (const auto &result : results) {
        EXPECT_EQ(result->output, QString());
        EXPECT_EQ(result->error, JavaScriptError::timeout());
    }
    EXPECT_EQ(results.front()->executionTime, 0.3);
    EXPECT_LE(mostRunners, 4);
    EXPECT_TRUE(waitUntil([this] { return runningRunners().isEmpty(); }));
    EXPECT_EQ(runSlots.available(), 4);
}

TEST_F(JavaScriptRunnerWithRunnerTest, ARunnerKilledMidRunEndsTheRunAtOnce)
{
    auto runner = makeRunner(60s);
    std::optional<JavaScriptResult> result;
    runner.execute(QStringLiteral("while (true) {}")).then([&](JavaScriptResult value) { result = value; });
    ASSERT_TRUE(waitUntil([this] { return !runningRunners().isEmpty(); }));

    ::kill(pid_t(runningRunners().front()), SIGKILL);

    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->error.has_value());
    EXPECT_EQ(result->error->description(), QStringLiteral("JavaScript error: Helper process terminated unexpectedly"));
    EXPECT_EQ(result->output, QString());
}

TEST_F(JavaScriptRunnerWithRunnerTest, AMissingRunnerIsReportedAsSuchNotAsATimeout)
{
    auto runner = makeRunner(60s, QStringLiteral("/nonexistent/VerbatixJSRunner"));

    const JavaScriptResult result = QCoro::waitFor(runner.execute(QStringLiteral("1")));

    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->description(), QStringLiteral("JavaScript error: Helper process could not be started"));
}

} // namespace
