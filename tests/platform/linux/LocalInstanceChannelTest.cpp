#include "platform/linux/LocalInstanceChannel.h"
#include "platform/linux/InstanceMessage.h"

#include "testsupport/EventLoopWait.h"
#include "testsupport/HelperProcess.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TestTimeScale.h"

#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

using namespace std::chrono_literals;

// Real processes claiming the channel in a private runtime folder.
class InstanceChannelProcessTest : public ::testing::Test
{
protected:
    std::unique_ptr<QProcess> startInstance(const QStringList &arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        process->start(qEnvironmentVariable("VERBATIX_INSTANCE_PROBE"), QStringList {m_runtime.path()} + arguments);
        return process;
    }

    static bool waitForLine(QProcess &process, const QByteArray &line)
    {
        QByteArray seen;
        return waitUntil([&] {
            seen += process.readAllStandardOutput();
            return seen.split('\n').contains(line);
        });
    }

    QTemporaryDir m_runtime;
};

TEST_F(InstanceChannelProcessTest, LaterStartsHandTheirArgumentsToTheRunningInstanceInOrder)
{
    const auto running = startInstance();
    ASSERT_TRUE(waitForLine(*running, "running"));

    const auto linked = startInstance({QStringLiteral("verbatix:one"), QStringLiteral("verbatix:two?x=a b")});
    ASSERT_TRUE(linked->waitForFinished(scaledCeilingMs(10000)));
    EXPECT_EQ(linked->exitCode(), 0);
    EXPECT_TRUE(waitForLine(*running, R"(["verbatix:one","verbatix:two?x=a b"])"));

    const auto plain = startInstance();
    ASSERT_TRUE(plain->waitForFinished(scaledCeilingMs(10000)));
    EXPECT_EQ(plain->exitCode(), 0);
    EXPECT_TRUE(waitForLine(*running, "[]"));
    stopHelperProcess(*running);
}

TEST_F(InstanceChannelProcessTest, ALockLeftByAKilledInstanceIsTakenOver)
{
    const auto killed = startInstance();
    ASSERT_TRUE(waitForLine(*killed, "running"));
    ::kill(pid_t(killed->processId()), SIGKILL);
    ASSERT_TRUE(killed->waitForFinished(scaledCeilingMs(10000)));

    const auto next = startInstance();
    EXPECT_TRUE(waitForLine(*next, "running"));
    stopHelperProcess(*next);
}

// A later start ends with success only when the running instance took its
// arguments; one whose message the instance dropped says so.
TEST_F(InstanceChannelProcessTest, ALaterStartHearsWhetherTheInstanceTookItsArguments)
{
    auto claim = LocalInstanceChannel::claim(m_runtime.path(), {}, {.maxMessageBytes = 64});
    ASSERT_EQ(claim.role, LocalInstanceChannel::Role::Running);
    QSignalSpy received(claim.channel.get(), &InstanceChannel::argumentsReceived);
    const auto endOf = [](QProcess &process) {
        return waitUntil([&] { return process.state() == QProcess::NotRunning; }) ? process.exitCode() : -1;
    };

    const auto taken = startInstance({QStringLiteral("verbatix:short")});
    EXPECT_EQ(endOf(*taken), 0);
    const auto dropped = startInstance({QStringLiteral("verbatix:") + QString(100, u'x')});
    EXPECT_EQ(endOf(*dropped), 3) << "the probe's exit status for arguments the instance did not take";

    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.front().front().toStringList(), QStringList {QStringLiteral("verbatix:short")});
}

// A message with more arguments than the instance reads hands over the
// first ones and says how many it dropped, naming none of them.
TEST(InstanceChannelTest, ArgumentsPastTheBoundAreCountedAsDroppedUnread)
{
    QTemporaryDir runtime;
    auto claim = LocalInstanceChannel::claim(runtime.path(), {}, {.maxArguments = 2});
    ASSERT_EQ(claim.role, LocalInstanceChannel::Role::Running);
    QSignalSpy received(claim.channel.get(), &InstanceChannel::argumentsReceived);
    LogCapture log;

    QLocalSocket later;
    later.connectToServer(runtime.filePath(QStringLiteral("verbatix.socket")));
    later.write(InstanceMessage::encode({QStringLiteral("verbatix:one"), QStringLiteral("verbatix:two"),
        QStringLiteral("secret-link"), QString(), QStringLiteral("secret-link")}));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received.front().front().toStringList(),
        QStringList({QStringLiteral("verbatix:one"), QStringLiteral("verbatix:two")}));
    EXPECT_TRUE(log.messages(QStringLiteral("InstanceChannel"))
                    .join('\n')
                    .contains(QStringLiteral("dropped 3 arguments of a later start after the first 2")));
    EXPECT_FALSE(log.lines().join('\n').contains(QStringLiteral("secret-link")));
}

QByteArray header(quint32 length)
{
    QByteArray bytes(InstanceMessage::headerSize, Qt::Uninitialized);
    qToBigEndian(length, bytes.data());
    return bytes;
}

struct Garbage
{
    const char *name;
    QByteArray bytes;
};

// Whatever arrives on the socket, the running instance drops it, logs no part
// of it, and goes on taking later starts.
class InstanceChannelGarbageTest : public ::testing::TestWithParam<Garbage>
{ };

TEST_P(InstanceChannelGarbageTest, IsDroppedAndTheChannelKeepsWorking)
{
    QTemporaryDir runtime;
    auto claim = LocalInstanceChannel::claim(runtime.path(), {}, {.maxMessageBytes = 1024, .messageTimeout = 100ms});
    ASSERT_EQ(claim.role, LocalInstanceChannel::Role::Running);
    QSignalSpy received(claim.channel.get(), &InstanceChannel::argumentsReceived);
    LogCapture log;

    QLocalSocket garbage;
    garbage.connectToServer(runtime.filePath(QStringLiteral("verbatix.socket")));
    garbage.write(GetParam().bytes);
    EXPECT_TRUE(waitUntil([&] { return garbage.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_TRUE(log.messages(QStringLiteral("InstanceChannel")).join('\n').contains(QStringLiteral("dropped")));
    EXPECT_FALSE(log.lines().join('\n').contains(QStringLiteral("secret-link")));

    QLocalSocket later;
    later.connectToServer(runtime.filePath(QStringLiteral("verbatix.socket")));
    later.write(InstanceMessage::encode({QStringLiteral("verbatix:after")}));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received.front().front().toStringList(), QStringList {QStringLiteral("verbatix:after")});
}

INSTANTIATE_TEST_SUITE_P(Messages, InstanceChannelGarbageTest,
    ::testing::Values(Garbage {"TooLarge", header(4096) + QByteArray(4096, 'x')},
        Garbage {"Unterminated", header(11) + QByteArray("secret-link")},
        Garbage {"NotUtf8", header(14) + QByteArray("secret-link\xff\xfe\0", 14)},
        Garbage {"TrailingBytes", InstanceMessage::encode({QStringLiteral("secret-link")}) + "zz"},
        Garbage {"Stalled", header(40) + QByteArray("secret-link")}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
