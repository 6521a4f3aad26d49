#include "PostgresRoleTest.h"

#include "testsupport/EventLoopWait.h"

#include <QDir>
#include <QProcess>

#include <memory>

namespace {

// One machine in a process of its own (the peer program), driven line by
// line over its stdin.
class PeerProcess
{
public:
    PeerProcess(const QString &folder, const QMap<QByteArray, QByteArray> &connection)
    {
        QStringList arguments;
        for (auto parameter = connection.cbegin(); parameter != connection.cend(); ++parameter)
            arguments << QString::fromUtf8(parameter.key() + '=' + parameter.value());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VERBATIX_DATA_DIR"), folder);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(VERBATIX_SYNC_PEER_PATH), arguments);
        m_ready = readLine() == QStringLiteral("ready");
    }

    ~PeerProcess()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000))
            m_process.kill();
        m_process.waitForFinished();
    }

    bool isReady() const { return m_ready; }

    // The answer's text after "ok", or the whole answer when it is not ok.
    QString send(const QString &command)
    {
        m_process.write((command + u'\n').toUtf8());
        const QString reply = readLine();
        return reply.startsWith(QStringLiteral("ok")) ? reply.mid(3) : QStringLiteral("failed: ") + reply;
    }

    // As a crash would: no chance to write anything more.
    void killHard()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    // Starts a command without waiting for its answer.
    void sendWithoutWaiting(const QString &command) { m_process.write((command + u'\n').toUtf8()); }

private:
    QString readLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(60000))
                return QStringLiteral("no answer");
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QProcess m_process;
    bool m_ready = false;
};

class SyncPeerTest : public PostgresRoleTest
{
protected:
    std::unique_ptr<PeerProcess> start(const QString &machine)
    {
        const QString folder = dataPath(machine);
        QDir().mkpath(folder);
        auto peer = std::make_unique<PeerProcess>(folder, server->connectionFor(role));
        EXPECT_TRUE(peer->isReady());
        return peer;
    }

    // Asks until the answer is the expected one; the other machine's cycle
    // runs when the server's notification reaches it.
    static bool eventually(PeerProcess &peer, const QString &command, const QString &expected)
    {
        return waitUntil([&] { return peer.send(command) == expected; }, std::chrono::milliseconds(30000));
    }

    static QString id(int number)
    {
        return QStringLiteral("00000000-0000-0000-0000-%1").arg(number, 12, 10, QLatin1Char('0'));
    }
};

TEST_F(SyncPeerTest, TwoProcessesSyncBothWaysAndSettleConflictsForTheNewerEdit)
{
    auto first = start(QStringLiteral("first"));
    auto second = start(QStringLiteral("second"));
    ASSERT_EQ(first->send(QStringLiteral("sync")), QStringLiteral("idle"));
    ASSERT_EQ(second->send(QStringLiteral("sync")), QStringLiteral("idle"));

    ASSERT_EQ(first->send(QStringLiteral("add %1 ;sig Best").arg(id(1))), QString());
    ASSERT_EQ(first->send(QStringLiteral("add %1 ;old Old").arg(id(2))), QString());
    EXPECT_EQ(first->send(QStringLiteral("sync")), QStringLiteral("idle"));
    EXPECT_TRUE(eventually(*second, QStringLiteral("show %1").arg(id(1)), QStringLiteral("Best")))
        << "the save's notification started the other machine's cycle";
    // Each save notifies on its own: the first cycle may have come too early for the second one.
    ASSERT_TRUE(eventually(*second, QStringLiteral("show %1").arg(id(2)), QStringLiteral("Old")));

    ASSERT_EQ(second->send(QStringLiteral("edit %1 Kind regards").arg(id(1))), QString());
    ASSERT_EQ(second->send(QStringLiteral("delete %1").arg(id(2))), QString());
    EXPECT_EQ(second->send(QStringLiteral("sync")), QStringLiteral("idle"));
    EXPECT_TRUE(eventually(*first, QStringLiteral("show %1").arg(id(1)), QStringLiteral("Kind regards")));
    EXPECT_TRUE(eventually(*first, QStringLiteral("show %1").arg(id(2)), QStringLiteral("deleted")));

    // Both edit the same snippet before either syncs: the later edit wins on both.
    first.reset(); // no notification may start a cycle in between
    ASSERT_EQ(second->send(QStringLiteral("edit %1 from second").arg(id(1))), QString());
    first = start(QStringLiteral("first"));
    ASSERT_EQ(first->send(QStringLiteral("edit %1 from first, later").arg(id(1))), QString());
    EXPECT_EQ(second->send(QStringLiteral("sync")), QStringLiteral("idle"));
    EXPECT_EQ(first->send(QStringLiteral("sync")), QStringLiteral("idle"));
    EXPECT_EQ(first->send(QStringLiteral("show %1").arg(id(1))), QStringLiteral("from first, later"));
    EXPECT_TRUE(eventually(*second, QStringLiteral("show %1").arg(id(1)), QStringLiteral("from first, later")));
    EXPECT_EQ(serverRecordCount(), 1);
}

TEST_F(SyncPeerTest, AProcessKilledBeforeOrDuringItsUploadLosesNothing)
{
    constexpr int count = 300;
    auto first = start(QStringLiteral("first"));
    ASSERT_EQ(first->send(QStringLiteral("sync")), QStringLiteral("idle"));
    for (int i = 1; i <= count; ++i)
        ASSERT_EQ(first->send(QStringLiteral("add %1 ;s%2 text %2").arg(id(i)).arg(i)), QString());
    ASSERT_EQ(first->send(QStringLiteral("save")), QString());
    first->killHard(); // between the enqueues and any upload

    first = start(QStringLiteral("first"));
    EXPECT_EQ(first->send(QStringLiteral("queued")), QString::number(count)) << "the journal kept the outbox";
    first->sendWithoutWaiting(QStringLiteral("sync"));
    EXPECT_TRUE(waitUntil([&] { return serverRecordCount() > 0; }, std::chrono::milliseconds(30000)));
    first->killHard(); // in the middle of the upload: a few of the saves are in

    first = start(QStringLiteral("first"));
    EXPECT_EQ(first->send(QStringLiteral("sync")), QStringLiteral("idle"));
    EXPECT_EQ(first->send(QStringLiteral("queued")), QStringLiteral("0"));
    EXPECT_EQ(serverRecordCount(), count) << "every snippet once";

    auto second = start(QStringLiteral("second"));
    EXPECT_EQ(second->send(QStringLiteral("sync")), QStringLiteral("idle"));
    for (int i : {1, count / 2, count})
        EXPECT_EQ(second->send(QStringLiteral("show %1").arg(id(i))), QStringLiteral("text %1").arg(i));
}

} // namespace
