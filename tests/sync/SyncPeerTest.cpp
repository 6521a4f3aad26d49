#include "PostgresRoleTest.h"

#include "testsupport/EventLoopWait.h"
#include "testsupport/TestTimeScale.h"

#include "storage/PersistenceService.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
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
        if (!m_process.waitForFinished(scaledCeilingMs(30000)))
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
            if (!m_process.waitForReadyRead(scaledCeilingMs(60000)))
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
    enum class Pushes { OnChange, OnlyWhenAsked };
    enum class Notifications { StartCycles, Ignored };
    enum class Sync { AlwaysOn, FollowsTheSwitch };

    std::unique_ptr<PeerProcess> start(const QString &machine, Pushes pushes = Pushes::OnlyWhenAsked,
        Notifications notifications = Notifications::StartCycles, Sync sync = Sync::AlwaysOn)
    {
        const QString folder = dataPath(machine);
        QDir().mkpath(folder);
        QMap<QByteArray, QByteArray> arguments = server->connectionFor(role);
        if (pushes == Pushes::OnlyWhenAsked)
            arguments.insert("changePush", "off");
        if (notifications == Notifications::Ignored)
            arguments.insert("notifications", "off");
        if (sync == Sync::FollowsTheSwitch)
            arguments.insert("switch", "settings");
        auto peer = std::make_unique<PeerProcess>(folder, arguments);
        EXPECT_TRUE(peer->isReady());
        return peer;
    }

    // Asks until the answer is the expected one; the other machine's cycle
    // runs when the server's notification reaches it.
    static bool eventually(PeerProcess &peer, const QString &command, const QString &expected)
    {
        return waitUntil([&] { return peer.send(command) == expected; }, std::chrono::milliseconds(30000));
    }

    // Enable Sync as the machine's settings file holds it.
    bool switchedOnInTheFile(const QString &machine) const
    {
        QFile file(dataPath(machine) + QStringLiteral("/settings.json"));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = file.readAll();
        return !bytes.isEmpty() && PersistenceService::decode<AppSettings>(bytes).syncEnabled;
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

// Both orders of two edits made before either machine syncs: the edit that
// loses is kept as a version on a machine that saw it lose. Only the sync
// commands start cycles: one that a notification started could carry A's
// edit to B before B's edit is made, which B's edit would then follow
// rather than meet.
TEST_F(SyncPeerTest, TheLosingEditOfAConflictIsKeptAsAVersionInEitherOrder)
{
    auto a = start(QStringLiteral("a"), Pushes::OnlyWhenAsked, Notifications::Ignored);
    auto b = start(QStringLiteral("b"), Pushes::OnlyWhenAsked, Notifications::Ignored);
    ASSERT_EQ(a->send(QStringLiteral("add %1 ;conf Original").arg(id(1))), QString());
    ASSERT_EQ(a->send(QStringLiteral("sync")), QStringLiteral("idle"));
    ASSERT_EQ(b->send(QStringLiteral("sync")), QStringLiteral("idle"));
    ASSERT_EQ(b->send(QStringLiteral("show %1").arg(id(1))), QStringLiteral("Original"));

    struct Order
    {
        const char *name;
        bool earlierEditSyncsFirst;
    };
    for (const Order order :
        {Order {"the earlier edit syncs first", true}, Order {"the later edit syncs first", false}}) {
        SCOPED_TRACE(order.name);
        static int round = 0;
        const QString earlier = QStringLiteral("A's text %1").arg(++round);
        const QString later = QStringLiteral("B's text %1").arg(round);
        ASSERT_EQ(a->send(QStringLiteral("edit %1 %2").arg(id(1), earlier)), QString());
        // Edits in one millisecond have no later one: B's waits for the next.
        const QDateTime afterEarlier = QDateTime::currentDateTimeUtc();
        ASSERT_TRUE(
            waitUntil([&] { return QDateTime::currentDateTimeUtc() > afterEarlier; }, std::chrono::milliseconds(5000)));
        ASSERT_EQ(b->send(QStringLiteral("edit %1 %2").arg(id(1), later)), QString());
        PeerProcess &first = order.earlierEditSyncsFirst ? *a : *b;
        PeerProcess &second = order.earlierEditSyncsFirst ? *b : *a;
        // The first machine's second cycle fetches what the second one settled.
        for (PeerProcess *machine : {&first, &second, &first})
            EXPECT_EQ(machine->send(QStringLiteral("sync")), QStringLiteral("idle"));
        for (PeerProcess *machine : {a.get(), b.get()})
            EXPECT_EQ(machine->send(QStringLiteral("show %1").arg(id(1))), later) << "the later edit wins";
        const QString versionsOfA = a->send(QStringLiteral("versions %1").arg(id(1)));
        const QString versionsOfB = b->send(QStringLiteral("versions %1").arg(id(1)));
        EXPECT_TRUE(versionsOfA.split(u'|').contains(earlier) || versionsOfB.split(u'|').contains(earlier))
            << "A: " << versionsOfA.toStdString() << ", B: " << versionsOfB.toStdString();
    }
}

TEST_F(SyncPeerTest, APermanentlyDeletedSnippetStaysDeleted)
{
    auto first = start(QStringLiteral("first"));
    ASSERT_EQ(first->send(QStringLiteral("add %1 ;zz Zap").arg(id(1))), QString());
    ASSERT_EQ(first->send(QStringLiteral("sync")), QStringLiteral("idle"));
    ASSERT_EQ(first->send(QStringLiteral("delete %1").arg(id(1))), QString());
    for (int cycle = 0; cycle < 3; ++cycle) {
        EXPECT_EQ(first->send(QStringLiteral("sync")), QStringLiteral("idle"));
        EXPECT_EQ(first->send(QStringLiteral("show %1").arg(id(1))), QStringLiteral("none")) << "cycle " << cycle;
    }
    EXPECT_EQ(serverRecordCount(), 0);
}

// Only the change itself, and the server's notification, start the cycles:
// the periodic cycle is minutes away.
TEST_F(SyncPeerTest, AChangeReachesTheOtherMachineByItselfAlsoAfterAServerRestart)
{
    auto first = start(QStringLiteral("first"), Pushes::OnChange);
    auto second = start(QStringLiteral("second"), Pushes::OnChange);
    ASSERT_EQ(first->send(QStringLiteral("sync")), QStringLiteral("idle"));
    ASSERT_EQ(second->send(QStringLiteral("sync")), QStringLiteral("idle"));

    ASSERT_EQ(first->send(QStringLiteral("add %1 ;hi Hello").arg(id(1))), QString());
    EXPECT_TRUE(eventually(*second, QStringLiteral("show %1").arg(id(1)), QStringLiteral("Hello")));

    ASSERT_TRUE(server->stopImmediately());
    ASSERT_TRUE(server->start());
    ASSERT_EQ(first->send(QStringLiteral("edit %1 Hello again").arg(id(1))), QString());
    EXPECT_TRUE(eventually(*second, QStringLiteral("show %1").arg(id(1)), QStringLiteral("Hello again")))
        << "the stale connections were noticed and opened again";
    EXPECT_TRUE(eventually(*first, QStringLiteral("queued"), QStringLiteral("0")));
}

TEST_F(SyncPeerTest, UsesAfterARestartReachTheServerWithoutMakingVersions)
{
    auto first = start(QStringLiteral("first"));
    ASSERT_EQ(first->send(QStringLiteral("add %1 ;sig Best").arg(id(1))), QString());
    ASSERT_EQ(first->send(QStringLiteral("sync")), QStringLiteral("idle"));
    ASSERT_EQ(first->send(QStringLiteral("sync")), QStringLiteral("idle")); // fetches past its own upload
    first.reset(); // the restart forgets the server's change tags
    first = start(QStringLiteral("first"));
    for (int use = 0; use < 2; ++use) {
        ASSERT_EQ(first->send(QStringLiteral("use %1").arg(id(1))), QString());
        EXPECT_EQ(first->send(QStringLiteral("sync")), QStringLiteral("idle"));
    }
    EXPECT_EQ(first->send(QStringLiteral("uses %1").arg(id(1))), QStringLiteral("2"));
    EXPECT_EQ(first->send(QStringLiteral("versions %1").arg(id(1))), QString()) << "no version";

    auto fresh = start(QStringLiteral("fresh"));
    EXPECT_EQ(fresh->send(QStringLiteral("sync")), QStringLiteral("idle"));
    EXPECT_EQ(fresh->send(QStringLiteral("uses %1").arg(id(1))), QStringLiteral("2")) << "the server's count";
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

// Enable Sync switched on over a library never synced, and the process
// killed as a crash would, right after the switch is on disk or once the
// first records are on the server: the restart comes back with sync on and
// finishes the upload, every snippet on the server once.
TEST_F(SyncPeerTest, AProcessKilledRightAfterSyncIsSwitchedOnGoesOnSyncingAfterARestart)
{
    constexpr int count = 100;
    struct Case
    {
        const char *name;
        bool killOnceRecordsAreIn;
    };
    const Case cases[] = {{"killed right after the switch", false}, {"killed once records are in", true}};
    int caseNumber = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString machine = QStringLiteral("switched%1").arg(++caseNumber);
        const int before = serverRecordCount();
        auto peer = start(machine, Pushes::OnlyWhenAsked, Notifications::StartCycles, Sync::FollowsTheSwitch);
        ASSERT_EQ(peer->send(QStringLiteral("switched")), QStringLiteral("off"));
        for (int i = 1; i <= count; ++i) {
            const int number = caseNumber * 1000 + i;
            ASSERT_EQ(peer->send(QStringLiteral("add %1 ;s%2 text %2").arg(id(number)).arg(number)), QString());
        }
        ASSERT_EQ(peer->send(QStringLiteral("save")), QString());
        ASSERT_EQ(peer->send(QStringLiteral("switch on")), QString());
        EXPECT_TRUE(waitUntil([&] { return switchedOnInTheFile(machine); })) << "written while sync starts";
        if (c.killOnceRecordsAreIn) {
            EXPECT_TRUE(waitUntil([&] { return serverRecordCount() > before; }, std::chrono::milliseconds(30000)));
        }
        peer->killHard();

        peer = start(machine, Pushes::OnlyWhenAsked, Notifications::StartCycles, Sync::FollowsTheSwitch);
        EXPECT_EQ(peer->send(QStringLiteral("switched")), QStringLiteral("on"));
        EXPECT_EQ(peer->send(QStringLiteral("sync")), QStringLiteral("idle"));
        EXPECT_EQ(peer->send(QStringLiteral("queued")), QStringLiteral("0"));
        EXPECT_EQ(serverRecordCount(), before + count) << "every snippet once";
    }
}

} // namespace
