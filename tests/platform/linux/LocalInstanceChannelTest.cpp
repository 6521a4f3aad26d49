#include "platform/linux/LocalInstanceChannel.h"
#include "platform/linux/InstanceMessage.h"

#include "MainLoopDescriptors.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/HelperProcess.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TestTimeScale.h"

#include <QJsonDocument>
#include <QLocalSocket>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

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

// A page or a script opening a burst of links: every start hands over, none
// ends with failure, and each start's arguments arrive whole and in order.
TEST_F(InstanceChannelProcessTest, ABurstOfStartsIsServedInFull)
{
    const auto running = startInstance();
    ASSERT_TRUE(waitForLine(*running, "running"));

    constexpr int starts = 200;
    std::vector<std::unique_ptr<QProcess>> later;
    for (int start = 0; start < starts; ++start) {
        const QString link = QStringLiteral("verbatix://search?q=%1").arg(start);
        // Without pipes: two hundred processes' would use up this test's
        // files. What a start says goes to the test's own output.
        auto process = std::make_unique<QProcess>();
        process->setStandardInputFile(QProcess::nullDevice());
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(qEnvironmentVariable("VERBATIX_INSTANCE_PROBE"),
            {m_runtime.path(), link + QStringLiteral("&part=1"), link + QStringLiteral("&part=2")});
        later.push_back(std::move(process));
    }
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::all_of(later.begin(), later.end(),
                [](const auto &process) { return process->state() == QProcess::NotRunning; });
        },
        std::chrono::seconds(240)));
    const qsizetype failed = std::count_if(later.begin(), later.end(),
        [](const auto &process) { return process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0; });
    EXPECT_EQ(failed, 0);

    // One line for each start, the last perhaps still being written.
    QByteArray printed;
    QSet<int> served;
    qsizetype read = 0;
    ASSERT_TRUE(waitUntil([&] {
        printed += running->readAllStandardOutput();
        const QList<QByteArray> lines = printed.split('\n');
        for (; read < lines.size() - 1; ++read) {
            const QStringList handed = QJsonDocument::fromJson(lines.at(read)).toVariant().toStringList();
            const QString link = handed.value(0).section(u'&', 0, 0);
            EXPECT_EQ(handed, QStringList({link + QStringLiteral("&part=1"), link + QStringLiteral("&part=2")}));
            served.insert(link.section(u'=', 1).toInt());
        }
        return read >= starts - failed;
    }));
    EXPECT_EQ(served.size(), starts);
    EXPECT_EQ(read, starts) << "each start once";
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
    claim.channel->listen();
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

// The main loop turns for every key typed: the socket that later starts
// seldom connect to is not among what it polls (the other tests show that
// they are served).
TEST(InstanceChannelTest, TheRunningInstanceListensOffTheMainLoop)
{
    QTemporaryDir runtime;
    auto claim = LocalInstanceChannel::claim(runtime.path(), {});
    ASSERT_EQ(claim.role, LocalInstanceChannel::Role::Running);
    const QSet<int> before = mainLoopDescriptors();
    ASSERT_FALSE(before.isEmpty()) << "the main loop does not run on GLib's default context";
    claim.channel->listen();
    EXPECT_EQ(mainLoopDescriptors(), before);
}

// A message with more arguments than the instance reads hands over the
// first ones and says how many it dropped, naming none of them.
TEST(InstanceChannelTest, ArgumentsPastTheBoundAreCountedAsDroppedUnread)
{
    QTemporaryDir runtime;
    auto claim = LocalInstanceChannel::claim(runtime.path(), {}, {.maxArguments = 2});
    ASSERT_EQ(claim.role, LocalInstanceChannel::Role::Running);
    claim.channel->listen();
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
    claim.channel->listen();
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
