#include "testsupport/EventLoopWait.h"
#include "testsupport/HelperProcess.h"
#include "testsupport/TestTimeScale.h"

#include <QDir>
#include <QFile>
#include <QProcess>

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

TEST(PostgresServerTest, TheServerEndsWithATestProcessKilledMidRun)
{
    QProcess holder;
    holder.start(QStringLiteral(VERBATIX_POSTGRES_HOLDER));
    const QString started = readStartupLine(holder, scaledCeilingMs(120000));
    if (started.startsWith(QStringLiteral("failed ")))
        GTEST_SKIP() << "no PostgreSQL server for the test: " << started.toStdString();
    const QStringList words = started.split(u' ');
    ASSERT_EQ(words.size(), 2) << "the holder said: " << started.toStdString()
                               << QString::fromUtf8(holder.readAllStandardError()).toStdString();
    const QString folder = words.at(0);
    const QByteArray port = words.at(1).toUtf8();
    // The server's main process writes its id on the first line.
    QFile pidFile(folder + QStringLiteral("/data/postmaster.pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const qint64 server = pidFile.readLine().trimmed().toLongLong();
    ASSERT_TRUE(isRunning(server));
    ASSERT_TRUE(answers(folder.toUtf8(), port));

    holder.kill();
    ASSERT_TRUE(holder.waitForFinished());
    const bool ended = waitUntil([&] { return !isRunning(server) && !answers(folder.toUtf8(), port); }, 60s);
    // A server left behind is ended here, so that a failing check leaves
    // nothing running; the killed holder could not remove its folder.
    if (!ended)
        kill(pid_t(server), SIGKILL);
    QDir(folder).removeRecursively();
    EXPECT_TRUE(ended) << "the server outlived the killed test process";
}

} // namespace
