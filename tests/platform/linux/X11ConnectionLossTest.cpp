#include "testsupport/EventLoopWait.h"
#include "testsupport/HelperProcess.h"
#include "testsupport/TestTimeScale.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The X server goes away while the main thread waits for a thread that is
// in an Xlib call (the typing lock an insertion holds, the keyboard hold's
// answer): the loss handler still runs and the process ends with status 1.
TEST(X11ConnectionLossTest, AMainThreadWaitingOnAThreadInXlibDoesNotKeepTheProcessAlive)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        << "Xvfb is not installed (scripts/install-deps installs it)";
    QProcess server;
    QString failure;
    const QString display = startXvfb(server, QStringLiteral("1280x1024x24"), failure);
    ASSERT_FALSE(display.isEmpty()) << failure.toStdString();

    QTemporaryDir folder;
    const QString marker = folder.filePath(QStringLiteral("marker"));
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(VERBATIX_DISPLAY_LOSS_PROBE), {marker});
    ASSERT_EQ(readStartupLine(probe, scaledCeilingMs(20000)), QStringLiteral("ready"));

    server.kill();
    server.waitForFinished();
    ASSERT_TRUE(probe.waitForFinished(scaledCeilingMs(20000))) << "the process hangs";
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 1);
    QFile written(marker);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "the loss handler did not run";
    EXPECT_EQ(written.readAll(), QByteArray("flushed"));
}

} // namespace
