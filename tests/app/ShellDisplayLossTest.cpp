#include "testsupport/EventLoopWait.h"
#include "testsupport/HelperProcess.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/MissingPackage.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/TestTimeScale.h"

#include "storage/PersistenceService.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace {

// The X server going away under a running program with a save pending (a
// logout without a session manager, the server killed): the library is
// written before the program ends, and it ends without a crash, with status 1.
class ShellDisplayLossTest : public IsolatedDataTest
{ };

TEST_F(ShellDisplayLossTest, WritesTheLibraryWhenTheXServerGoesAway)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        SKIP_FOR_MISSING_PACKAGE() << "Xvfb is not installed (the package xvfb; scripts/install-deps installs it)";
    QProcess server;
    QString failure;
    const QString display = startXvfb(server, QStringLiteral("1024x768x24"), failure);
    ASSERT_FALSE(display.isEmpty()) << failure.toStdString();

    QTemporaryDir folders;
    QDir(folders.path()).mkpath(QStringLiteral("config"));
    QDir(folders.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(
        folders.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folders.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folders.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("VERBATIX_SAVE_DELAY_MS"), QStringLiteral("600000"));
    environment.insert(QStringLiteral("VERBATIX_TEST_HARNESS"), QStringLiteral("1"));
    // No session bus: nothing of the user's desktop is reached. GSettings'
    // own store would start a bus of its own on the display, seconds late.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(VERBATIX_PROGRAM), {});
    QString printed;
    ASSERT_TRUE(waitUntil([&] {
        printed += QString::fromUtf8(program.readAll());
        return printed.contains(QStringLiteral("launch task finished")) || program.state() == QProcess::NotRunning;
    }));
    ASSERT_EQ(program.state(), QProcess::Running) << printed.toStdString();

    server.kill();
    server.waitForFinished();
    ASSERT_TRUE(program.waitForFinished(scaledCeilingMs(20000)));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << QString::fromUtf8(program.readAll()).toStdString();
    // The same status whichever connection noticed the loss first.
    EXPECT_EQ(program.exitCode(), 1);

    QStringList abbreviations;
    for (const Snippet &snippet : PersistenceService::loadSnippets(readFile(dataPath(QStringLiteral("snippets.json")))))
        abbreviations << snippet.abbreviation;
    EXPECT_TRUE(abbreviations.contains(QStringLiteral(";sig")));
    EXPECT_TRUE(abbreviations.contains(QStringLiteral(";email")));
    EXPECT_TRUE(QFile::exists(dataPath(QStringLiteral("settings.json"))));
}

} // namespace
