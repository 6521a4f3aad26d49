#include "platform/linux/LinuxScriptServiceConnection.h"
#include "providers/JavaScriptRunner.h"
#include "testsupport/ChildProcesses.h"
#include "testsupport/EventLoopWait.h"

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
    JavaScriptRunner makeRunner(std::chrono::milliseconds limit, QString runnerPath = {})
    {
        if (runnerPath.isEmpty())
            runnerPath = LinuxScriptServiceConnection::defaultRunnerPath();
        return JavaScriptRunner(
            LinuxScriptServiceConnection::connector(runnerPath), [] { return QStringLiteral("copied"); }, limit,
            runSlots);
    }

    JavaScriptRunSlots runSlots {4};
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
    EXPECT_TRUE(waitUntil([] { return childProcesses(runnerName).isEmpty(); }));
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
        mostRunners = std::max(mostRunners, childProcesses(runnerName).size());
        return std::all_of(results.begin(), results.end(), [](const auto &result) { return result.has_value(); });
    });

    ASSERT_TRUE(allDone);
    for (const auto &result : results) {
        EXPECT_EQ(result->output, QString());
        EXPECT_EQ(result->error, JavaScriptError::timeout());
    }
    EXPECT_EQ(results.front()->executionTime, 0.3);
    EXPECT_LE(mostRunners, 4);
    EXPECT_TRUE(waitUntil([] { return childProcesses(runnerName).isEmpty(); }));
    EXPECT_EQ(runSlots.available(), 4);
}

TEST_F(JavaScriptRunnerWithRunnerTest, ARunnerKilledMidRunEndsTheRunAtOnce)
{
    auto runner = makeRunner(60s);
    std::optional<JavaScriptResult> result;
    runner.execute(QStringLiteral("while (true) {}")).then([&](JavaScriptResult value) { result = value; });
    ASSERT_TRUE(waitUntil([] { return !childProcesses(runnerName).isEmpty(); }));

    ::kill(pid_t(childProcesses(runnerName).front()), SIGKILL);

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
