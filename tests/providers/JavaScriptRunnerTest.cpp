#include "providers/JavaScriptRunner.h"
#include "platform/fake/FakeScriptService.h"
#include "testsupport/EventLoopWait.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPoint>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Outcome = FakeScriptService::Outcome;
using Kind = ScriptServiceFailure::Kind;

// A long limit for runs that must not time out; no test waits for it.
constexpr auto generousLimit = 60s;

class JavaScriptRunnerTest : public ::testing::Test
{
protected:
    JavaScriptRunner makeRunner(std::chrono::milliseconds limit = generousLimit)
    {
        return JavaScriptRunner(
            service.connector(), [this] { return QtFuture::makeReadyFuture(clipboard); }, limit, runSlots);
    }

    // Starts the runs together and waits until every one has its result.
    std::vector<JavaScriptResult> runAll(JavaScriptRunner &runner, const QStringList &scripts)
    {
        std::vector<std::optional<JavaScriptResult>> results(scripts.size());
        for (int i = 0; i < scripts.size(); ++i)
            runner.execute(scripts[i]).then([&results, i](JavaScriptResult result) { results[i] = result; });
        const bool allDone = waitUntil([&] {
            return std::all_of(results.begin(), results.end(), [](const auto &result) { return result.has_value(); });
        });
        EXPECT_TRUE(allDone);
        std::vector<JavaScriptResult> done;
        for (auto &result : results)
            done.push_back(result.value_or(JavaScriptResult {}));
        return done;
    }

    FakeScriptService service;
    JavaScriptRunSlots runSlots {4};
    QString clipboard;
};

struct OutcomeCase
{
    const char *name;
    Outcome outcome;
    QString output;
    std::optional<QString> description;
};

class JavaScriptRunnerOutcomeTest : public JavaScriptRunnerTest, public ::testing::WithParamInterface<OutcomeCase>
{ };

TEST_P(JavaScriptRunnerOutcomeTest, MapsTheServiceOutcomeToOneResult)
{
    service.setHandler([](const ScriptServiceRequest &) { return GetParam().outcome; });
    auto runner = makeRunner();

    const JavaScriptResult result = QCoro::waitFor(runner.execute(QStringLiteral("1 + 2")));

    EXPECT_EQ(result.output, GetParam().output);
    if (GetParam().description) {
        ASSERT_TRUE(result.error.has_value());
        EXPECT_EQ(result.error->kind(), JavaScriptError::Kind::ExecutionFailed);
        EXPECT_EQ(result.error->description(), *GetParam().description);
    } else {
        EXPECT_FALSE(result.error.has_value());
    }
    EXPECT_GE(result.executionTime, 0.0);
    EXPECT_LT(result.executionTime, 60.0);
    EXPECT_EQ(service.openConnections(), 0) << "every outcome ends the connection";
    EXPECT_EQ(runSlots.available(), 4);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, JavaScriptRunnerOutcomeTest,
    ::testing::Values(OutcomeCase {"Value", ScriptServiceReply {QStringLiteral("3"), 0.01, std::nullopt},
                          QStringLiteral("3"), std::nullopt},
        OutcomeCase {"EmptyValue", ScriptServiceReply {}, QString(), std::nullopt},
        OutcomeCase {"ScriptThrew", ScriptServiceReply {QStringLiteral("dropped"), 0.01, QStringLiteral("Error: x")},
            QString(), QStringLiteral("JavaScript error: Error: x")},
        OutcomeCase {"CouldNotStart", ScriptServiceFailure {Kind::CouldNotStart, QStringLiteral("no such file")},
            QString(), QStringLiteral("JavaScript error: Helper process could not be started")},
        OutcomeCase {"Undeliverable", ScriptServiceFailure {Kind::Undeliverable, QStringLiteral("Broken pipe")},
            QString(), QStringLiteral("JavaScript error: XPC dispatch failed: Broken pipe")},
        OutcomeCase {"Interrupted", ScriptServiceFailure {Kind::Interrupted, QStringLiteral("signal 9")}, QString(),
            QStringLiteral("JavaScript error: Helper process terminated unexpectedly")},
        OutcomeCase {"InvalidReply", ScriptServiceFailure {Kind::InvalidReply, QStringLiteral("too large")}, QString(),
            QStringLiteral("JavaScript error: Helper process sent an invalid reply")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(JavaScriptRunnerTest, SendsScriptContextAndTheClipboardOfThisMoment)
{
    auto runner = makeRunner();
    clipboard = QStringLiteral("earlier");
    auto task = runner.execute(QStringLiteral("getClipboard()"), {{QStringLiteral("name"), QStringLiteral("Ada")}});
    clipboard = QStringLiteral("later");
    QCoro::waitFor(task);

    clipboard.clear();
    QCoro::waitFor(runner.execute(QStringLiteral("x")));

    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].script, QStringLiteral("getClipboard()"));
    EXPECT_EQ(requests[0].context.value(QStringLiteral("name")).toString(), QStringLiteral("Ada"));
    EXPECT_EQ(requests[0].clipboardContents, QStringLiteral("earlier"));
    EXPECT_EQ(requests[1].clipboardContents, QString());
}

TEST_F(JavaScriptRunnerTest, AContextValueThatCannotCrossFailsTheRunUnsent)
{
    auto runner = makeRunner();
    const QVariantMap context {{QStringLiteral("nested"), QVariantList {1, QVariant::fromValue(QPoint(1, 2))}}};

    const JavaScriptResult result = QCoro::waitFor(runner.execute(QStringLiteral("nested"), context));

    ASSERT_TRUE(result.error.has_value());
    EXPECT_TRUE(result.error->description().startsWith(QStringLiteral("JavaScript error: XPC dispatch failed: ")));
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_EQ(runSlots.available(), 4);
}

TEST_F(JavaScriptRunnerTest, AcceptsEveryKindOfContextValue)
{
    auto runner = makeRunner();
    const QVariantMap context {
        {QStringLiteral("text"), QStringLiteral("a")},
        {QStringLiteral("number"), 2.5},
        {QStringLiteral("flag"), true},
        {QStringLiteral("list"), QVariantList {1, QStringLiteral("b")}},
        {QStringLiteral("map"), QVariantMap {{QStringLiteral("k"), QVariant()}}},
        {QStringLiteral("date"), QDateTime::fromSecsSinceEpoch(0)},
        {QStringLiteral("nothing"), QVariant::fromValue(nullptr)},
    };

    const JavaScriptResult result = QCoro::waitFor(runner.execute(QStringLiteral("ok"), context));

    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(JavaScriptRunnerTest, ARunawayTimesOutAtExactlyTheLimitAndIsStopped)
{
    service.setHandler([](const ScriptServiceRequest &) -> Outcome { return FakeScriptService::NoAnswer {}; });
    auto runner = makeRunner(50ms);

    const JavaScriptResult result = QCoro::waitFor(runner.execute(QStringLiteral("while (true) {}")));

    EXPECT_EQ(result, (JavaScriptResult {QString(), 0.05, JavaScriptError::timeout()}));
    EXPECT_EQ(result.error->description(), QStringLiteral("JavaScript execution timed out"));
    EXPECT_EQ(service.openConnections(), 0);
    EXPECT_EQ(runSlots.available(), 4);

    // The service's late answer is dropped.
    service.answer(0, ScriptServiceReply {QStringLiteral("late")});
    EXPECT_EQ(service.openConnections(), 0);
}

TEST_F(JavaScriptRunnerTest, TheTimeLimitNeverEndsARunEarly)
{
    service.setHandler([](const ScriptServiceRequest &) -> Outcome { return FakeScriptService::NoAnswer {}; });
    constexpr auto limit = 110ms;
    auto runner = makeRunner(limit);

    // Timers of a coarse kind fire up to a twentieth early, depending on when
    // they start; runs at several moments meet that.
    for (int run = 0; run < 8; ++run) {
        QElapsedTimer clock;
        clock.start();
        const JavaScriptResult result = QCoro::waitFor(runner.execute(QStringLiteral("while (true) {}")));
        ASSERT_EQ(result.error, JavaScriptError::timeout());
        EXPECT_GE(std::chrono::nanoseconds(clock.nsecsElapsed()), limit) << "run " << run;
    }
}

TEST_F(JavaScriptRunnerTest, FiveRunawaysHoldAtMostFourConnectionsAndAllTimeOut)
{
    service.setHandler([](const ScriptServiceRequest &) -> Outcome { return FakeScriptService::NoAnswer {}; });
    auto runner = makeRunner(100ms);

    const auto results = runAll(runner, QStringList(5, QStringLiteral("while (true) {}")));

    for (const JavaScriptResult &result : results) {
        EXPECT_EQ(result.output, QString());
        EXPECT_EQ(result.error, JavaScriptError::timeout());
    }
    EXPECT_EQ(service.mostOpenConnections(), 4);
    EXPECT_EQ(service.openConnections(), 0);
    EXPECT_EQ(runSlots.available(), 4);
    EXPECT_EQ(runSlots.waiting(), 0);
}

TEST_F(JavaScriptRunnerTest, ARunThatNeverGetsASlotTimesOutWithoutConnecting)
{
    service.setHandler([](const ScriptServiceRequest &) -> Outcome { return FakeScriptService::NoAnswer {}; });
    auto patient = makeRunner();
    for (int i = 0; i < 4; ++i)
        patient.execute(QStringLiteral("hang")).then([](JavaScriptResult) {});
    auto hasty = makeRunner(50ms);

    const auto results = runAll(hasty, {QStringLiteral("queued")});

    EXPECT_EQ(results.front().error, JavaScriptError::timeout());
    EXPECT_EQ(service.createdConnections(), 4);
    EXPECT_EQ(runSlots.waiting(), 0);
    for (int i = 0; i < 4; ++i)
        service.answer(i, ScriptServiceReply {});
    ASSERT_TRUE(waitUntil([&] { return runSlots.available() == 4; }));
}

TEST_F(JavaScriptRunnerTest, AWaitingRunStartsWhenASlotFrees)
{
    service.setHandler([](const ScriptServiceRequest &request) -> Outcome {
        if (request.script == QStringLiteral("hang"))
            return FakeScriptService::NoAnswer {};
        return ScriptServiceReply {QStringLiteral("quick")};
    });
    auto runner = makeRunner();
    std::optional<JavaScriptResult> quick;
    for (int i = 0; i < 4; ++i)
        runner.execute(QStringLiteral("hang")).then([](JavaScriptResult) {});
    runner.execute(QStringLiteral("quick")).then([&](JavaScriptResult result) { quick = result; });
    ASSERT_TRUE(waitUntil([&] { return service.openConnections() == 4; }));
    EXPECT_EQ(runSlots.waiting(), 1);
    EXPECT_FALSE(quick.has_value());

    service.answer(0, ScriptServiceReply {QStringLiteral("first")});
    ASSERT_TRUE(waitUntil([&] { return quick.has_value(); }));
    EXPECT_EQ(quick->output, QStringLiteral("quick"));

    for (int i = 1; i < 4; ++i)
        service.answer(i, ScriptServiceReply {});
    ASSERT_TRUE(waitUntil([&] { return runSlots.available() == 4; }));
}

TEST_F(JavaScriptRunnerTest, AHundredFailingRunsLeaveEverySlotFree)
{
    int calls = 0;
    service.setHandler([&calls](const ScriptServiceRequest &) -> Outcome {
        const auto kind = ++calls % 2 ? Kind::Interrupted : Kind::CouldNotStart;
        return ScriptServiceFailure {kind, {}};
    });
    auto runner = makeRunner();

    const auto results = runAll(runner, QStringList(100, QStringLiteral("x")));

    EXPECT_EQ(results.size(), 100u);
    EXPECT_TRUE(std::none_of(results.begin(), results.end(), [](const auto &result) { return result.succeeded(); }));
    EXPECT_EQ(runSlots.available(), 4);
    EXPECT_EQ(service.openConnections(), 0);
}

TEST(JavaScriptErrorTest, DescriptionsAreTheUsersSentences)
{
    EXPECT_EQ(
        JavaScriptError::executionFailed(QStringLiteral("m")).description(), QStringLiteral("JavaScript error: m"));
    EXPECT_EQ(JavaScriptError::timeout().description(), QStringLiteral("JavaScript execution timed out"));
    EXPECT_EQ(JavaScriptError::invalidScript().description(), QStringLiteral("Invalid JavaScript code"));
    EXPECT_EQ(JavaScriptError::securityViolation().description(),
        QStringLiteral("Script attempted to access restricted functionality"));
}

} // namespace
