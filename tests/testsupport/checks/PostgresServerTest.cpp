#include "testsupport/EventLoopWait.h"
#include "testsupport/HelperProcess.h"
#include "testsupport/MissingPackage.h"
#include "testsupport/TestTimeScale.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <csignal>

namespace {

using namespace std::chrono_literals;

// Whether the process runs; one that has ended but is not yet reaped by its
// new parent holds neither port nor files.
bool isRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "<pid> (<command>) <state> ..."
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 'X';
    return state != 'Z' && state != 'X';
}

// Whether anything answers on the server's socket.
bool answers(const QByteArray &folder, const QByteArray &port)
{
    const char *const keywords[] = {"host", "port", "dbname", "user", nullptr};
    const char *const values[] = {folder.constData(), port.constData(), "postgres", "postgres", nullptr};
    return PQpingParams(keywords, values, 0) != PQPING_NO_RESPONSE;
}

// A test process holding a private server.
struct Holder
{
    QProcess process;
    QString folder;
    QByteArray port;
    qint64 server = 0;
};

// Starts the holder and reads where its server is; empty `folder` when
// there is no PostgreSQL server here.
void startHolder(Holder &holder)
{
    holder.process.start(QStringLiteral(VERBATIX_POSTGRES_HOLDER));
    const QString started = readStartupLine(holder.process, scaledCeilingMs(120000));
    if (started.startsWith(QStringLiteral("failed ")))
        return;
    const QStringList words = started.split(u' ');
    ASSERT_EQ(words.size(), 2) << "the holder said: " << started.toStdString()
                               << QString::fromUtf8(holder.process.readAllStandardError()).toStdString();
    holder.folder = words.at(0);
    holder.port = words.at(1).toUtf8();
    // The server's main process writes its id on the first line.
    QFile pidFile(holder.folder + QStringLiteral("/data/postmaster.pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    holder.server = pidFile.readLine().trimmed().toLongLong();
    ASSERT_TRUE(isRunning(holder.server));
    ASSERT_TRUE(answers(holder.folder.toUtf8(), holder.port));
}

// Kills the holder and waits until its server is gone; false when the
// server outlived it, which is then ended here so that a failing check
// leaves nothing running.
bool killHolder(Holder &holder)
{
    holder.process.kill();
    holder.process.waitForFinished();
    const bool ended
        = waitUntil([&] { return !isRunning(holder.server) && !answers(holder.folder.toUtf8(), holder.port); }, 60s);
    if (!ended)
        kill(pid_t(holder.server), SIGKILL);
    return ended;
}

TEST(PostgresServerTest, TheServerEndsWithATestProcessKilledMidRun)
{
    Holder holder;
    ASSERT_NO_FATAL_FAILURE(startHolder(holder));
    if (holder.folder.isEmpty())
        SKIP_FOR_MISSING_PACKAGE() << "no PostgreSQL server for the test";
    const bool ended = killHolder(holder);
    // The killed holder could not remove its folder.
    QDir(holder.folder).removeRecursively();
    EXPECT_TRUE(ended) << "the server outlived the killed test process";
}

// The folder a killed test leaves goes with the next server; the folder of
// a test still running stays.
TEST(PostgresServerTest, TheNextServerRemovesTheFolderOfAKilledTest)
{
    Holder killed;
    ASSERT_NO_FATAL_FAILURE(startHolder(killed));
    if (killed.folder.isEmpty())
        SKIP_FOR_MISSING_PACKAGE() << "no PostgreSQL server for the test";
    Holder running;
    ASSERT_NO_FATAL_FAILURE(startHolder(running));
    const auto cleanUp = qScopeGuard([&] {
        running.process.closeWriteChannel();
        running.process.waitForFinished();
        QDir(killed.folder).removeRecursively();
    });
    ASSERT_TRUE(killHolder(killed));
    ASSERT_TRUE(QDir(killed.folder).exists());

    Holder next;
    ASSERT_NO_FATAL_FAILURE(startHolder(next));
    next.process.closeWriteChannel();
    EXPECT_TRUE(next.process.waitForFinished());
    EXPECT_FALSE(QDir(killed.folder).exists()) << "the killed test's folder";
    EXPECT_TRUE(QDir(running.folder).exists()) << "the running test's folder";
    EXPECT_TRUE(answers(running.folder.toUtf8(), running.port));
}

} // namespace
