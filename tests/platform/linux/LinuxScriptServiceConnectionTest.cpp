#include "platform/linux/LinuxScriptServiceConnection.h"
#include "scriptprotocol/JSRunnerProtocol.h"
#include "testsupport/ChildProcesses.h"
#include "testsupport/EventLoopWait.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using Kind = ScriptServiceFailure::Kind;

// Records the one outcome of a connection.
struct Outcome
{
    explicit Outcome(ScriptServiceConnection &connection)
    {
        QObject::connect(&connection, &ScriptServiceConnection::replied, [this](const ScriptServiceReply &value) {
            reply = value;
            ++count;
        });
        QObject::connect(&connection, &ScriptServiceConnection::failed, [this](const ScriptServiceFailure &value) {
            failure = value;
            ++count;
        });
    }

    std::optional<ScriptServiceReply> reply;
    std::optional<ScriptServiceFailure> failure;
    int count = 0;
};

class LinuxScriptServiceConnectionTest : public ::testing::Test
{
protected:
    // A stand-in runner: a shell script that swallows the request, then runs
    // `behaviour`.
    QString writeRunner(const QString &name, const QByteArray &behaviour)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n/bin/cat >/dev/null\n" + behaviour + "\n");
        file.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        return path;
    }

    static bool noChildLeft(const QString &name)
    {
        return waitUntil([&] { return childProcesses(name).isEmpty(); });
    }

    static ScriptServiceRequest request(const QString &script, const QVariantMap &context = {})
    {
        return {script, context, QStringLiteral("clipboard")};
    }

    QTemporaryDir folder;
};

TEST_F(LinuxScriptServiceConnectionTest, TheRunnerAnswersWithTheContextItWasSent)
{
    LinuxScriptServiceConnection connection(ScriptRunnerLauncher::defaultRunnerPath());
    Outcome outcome(connection);
    const QVariantMap context {
        {QStringLiteral("d"), QDateTime::fromMSecsSinceEpoch(86400000)},
        {QStringLiteral("m"), QVariantMap {{QStringLiteral("k"), QStringList {QStringLiteral("v")}}}},
        {QStringLiteral("l"), QVariantList {1, QVariant(), true}},
        {QStringLiteral("n"), 2.5},
        {QStringLiteral("i"), qint64(1) << 40},
    };

    connection.send(
        request(QStringLiteral("[d.getTime(), m.k[0], l.length, l[1], l[2], n, i, getClipboard()].join()"), context));

    ASSERT_TRUE(waitUntil([&] { return outcome.count > 0; }));
    ASSERT_TRUE(outcome.reply.has_value());
    EXPECT_EQ(outcome.reply->result, QStringLiteral("86400000,v,3,,true,2.5,1099511627776,clipboard"));
    EXPECT_FALSE(outcome.reply->error.has_value());
    EXPECT_GT(outcome.reply->executionTime, 0.0);
    connection.invalidate();
    EXPECT_TRUE(noChildLeft(QStringLiteral("VerbatixJSRunner")));
}

struct MisbehaviourCase
{
    const char *name;
    QByteArray behaviour;
    Kind kind;
};

class LinuxScriptServiceMisbehaviourTest : public LinuxScriptServiceConnectionTest,
                                           public ::testing::WithParamInterface<MisbehaviourCase>
{ };

TEST_P(LinuxScriptServiceMisbehaviourTest, EndsWithOneFailureAndNoProcessLeft)
{
    const QString runnerName = QStringLiteral("runner-") + QString::fromLatin1(GetParam().name);
    LinuxScriptServiceConnection connection(writeRunner(runnerName, GetParam().behaviour));
    Outcome outcome(connection);

    connection.send(request(QStringLiteral("1")));

    ASSERT_TRUE(waitUntil([&] { return outcome.count > 0; }));
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_EQ(outcome.failure->kind, GetParam().kind) << qPrintable(outcome.failure->detail);
    connection.invalidate();
    EXPECT_TRUE(noChildLeft(runnerName));
    EXPECT_EQ(outcome.count, 1);
}

INSTANTIATE_TEST_SUITE_P(Runners, LinuxScriptServiceMisbehaviourTest,
    ::testing::Values(MisbehaviourCase {"malformed", R"(printf '\000\000\000\005hello')", Kind::InvalidReply},
        MisbehaviourCase {"notareply", R"(printf '\000\000\000\002[]')", Kind::InvalidReply},
        // Refused on the header alone, while the runner still spins.
        MisbehaviourCase {"oversized", R"(printf '\377\377\377\377'; while :; do :; done)", Kind::InvalidReply},
        MisbehaviourCase {"truncated", R"(printf '\000\000\000\100{}')", Kind::Interrupted},
        MisbehaviourCase {"crash", "kill -9 $$", Kind::Interrupted},
        MisbehaviourCase {"silent", "exit 0", Kind::Interrupted}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LinuxScriptServiceConnectionTest, ARunnerThatCannotStartIsItsOwnFailure)
{
    QFile notExecutable(folder.filePath(QStringLiteral("plain-file")));
    ASSERT_TRUE(notExecutable.open(QIODevice::WriteOnly));
    notExecutable.close();

    for (const QString &path : {folder.filePath(QStringLiteral("missing")), notExecutable.fileName()}) {
        LinuxScriptServiceConnection connection(path);
        Outcome outcome(connection);
        connection.send(request(QStringLiteral("1")));
        ASSERT_TRUE(waitUntil([&] { return outcome.count > 0; }));
        ASSERT_TRUE(outcome.failure.has_value());
        EXPECT_EQ(outcome.failure->kind, Kind::CouldNotStart);
    }
}

TEST_F(LinuxScriptServiceConnectionTest, InvalidateKillsARunawayAndSilencesTheConnection)
{
    const QString runnerName = QStringLiteral("runner-spins");
    LinuxScriptServiceConnection connection(writeRunner(runnerName, "while :; do :; done"));
    Outcome outcome(connection);
    connection.send(request(QStringLiteral("while (true) {}")));
    ASSERT_TRUE(waitUntil([&] { return !childProcesses(runnerName).isEmpty(); }));

    connection.invalidate();

    EXPECT_TRUE(noChildLeft(runnerName));
    EXPECT_EQ(outcome.count, 0);
}

TEST_F(LinuxScriptServiceConnectionTest, DestroyingARunningConnectionKillsTheRunnerWithoutWaiting)
{
    const QString runnerName = QStringLiteral("runner-dropped");
    {
        LinuxScriptServiceConnection connection(writeRunner(runnerName, "while :; do :; done"));
        connection.send(request(QStringLiteral("1")));
        ASSERT_TRUE(waitUntil([&] { return !childProcesses(runnerName).isEmpty(); }));
    }
    EXPECT_TRUE(noChildLeft(runnerName));
}

TEST_F(LinuxScriptServiceConnectionTest, ARequestOverTheSizeLimitIsNeverSent)
{
    const QString runnerName = QStringLiteral("runner-unused");
    LinuxScriptServiceConnection connection(writeRunner(runnerName, "exit 0"));
    Outcome outcome(connection);

    connection.send(request(QString(JSRunnerProtocol::maxMessageBytes, u'x')));

    ASSERT_TRUE(waitUntil([&] { return outcome.count > 0; }));
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_EQ(outcome.failure->kind, Kind::Undeliverable);
    EXPECT_TRUE(childProcesses(runnerName).isEmpty());
}

} // namespace
