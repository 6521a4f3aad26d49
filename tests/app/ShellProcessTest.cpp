#include "storage/PersistenceService.h"

#include "testsupport/EventLoopWait.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/SnippetFixtures.h"
#include "testsupport/TestTimeScale.h"

#include <QDir>
#include <QLocalSocket>
#include <QProcess>

#include <csignal>

namespace {

using namespace std::chrono_literals;

// A started shell with everything it printed so far, both channels merged.
struct ShellProcess
{
    QProcess process;
    QString printed;

    const QString &output()
    {
        printed += QString::fromUtf8(process.readAll());
        return printed;
    }
};

// The shell in processes of its own, as the desktop starts it: each case
// has its own data, configuration and runtime folders, and saves wait long
// enough that only the shutdown flush can have written the library.
class ShellProcessTest : public IsolatedDataTest
{
protected:
    void SetUp() override
    {
        IsolatedDataTest::SetUp();
        QDir(m_folders.path()).mkpath(QStringLiteral("config"));
        QDir(m_folders.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void TearDown() override
    {
        for (const auto &shell : m_processes) {
            if (shell->process.state() != QProcess::NotRunning) {
                shell->process.kill();
                shell->process.waitForFinished();
            }
        }
        IsolatedDataTest::TearDown();
    }

    QString runtimeFolder() const { return m_folders.filePath(QStringLiteral("runtime")); }

    ShellProcess &start(const QStringList &arguments = {})
    {
        ShellProcess &shell = *m_processes.emplace_back(std::make_unique<ShellProcess>());
        QProcess &process = shell.process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folders.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
        environment.insert(QStringLiteral("VERBATIX_SAVE_DELAY_MS"), QStringLiteral("600000"));
        environment.insert(QStringLiteral("VERBATIX_TEST_HARNESS"), QStringLiteral("1"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VERBATIX_SHELL_HOST), arguments);
        return shell;
    }

    // Until the launch task has run: expansion started, starters seeded.
    static bool waitForLaunch(ShellProcess &shell)
    {
        return waitUntil([&]() -> bool {
            return shell.process.state() == QProcess::NotRunning
                || shell.output().contains(QStringLiteral("launch task finished"));
        }) && shell.process.state() == QProcess::Running;
    }

    static bool endWith(ShellProcess &shell, int signal)
    {
        ::kill(pid_t(shell.process.processId()), signal);
        return shell.process.waitForFinished(scaledCeilingMs(20000))
            && shell.process.exitStatus() == QProcess::NormalExit && shell.process.exitCode() == 0;
    }

    static bool endsAtOnce(ShellProcess &shell)
    {
        return shell.process.waitForFinished(scaledCeilingMs(20000))
            && shell.process.exitStatus() == QProcess::NormalExit && shell.process.exitCode() == 0;
    }

    // Launches once and ends with `signal`.
    void runOnce(int signal = SIGTERM)
    {
        ShellProcess &shell = start();
        ASSERT_TRUE(waitForLaunch(shell)) << shell.output().toStdString();
        ASSERT_TRUE(endWith(shell, signal)) << shell.output().toStdString();
    }

    QList<Snippet> snippetsOnDisk() const
    {
        return PersistenceService::loadSnippets(readFile(dataPath(QStringLiteral("snippets.json"))));
    }

    QStringList abbreviationsOnDisk() const
    {
        QStringList result;
        for (const Snippet &snippet : snippetsOnDisk())
            result << snippet.abbreviation;
        return result;
    }

    static QStringList linksReported(ShellProcess &shell)
    {
        QStringList links;
        for (const QString &line : shell.output().split(u'\n')) {
            if (line.startsWith(QStringLiteral("link ")))
                links << line.mid(5);
        }
        return links;
    }

private:
    QTemporaryDir m_folders;
    std::vector<std::unique_ptr<ShellProcess>> m_processes;
};

class ShellSignalTest : public ShellProcessTest, public ::testing::WithParamInterface<int>
{ };

// A quit signal during a pending save: the first launch's starter snippets,
// the "Date & Time" group and the settings are on disk all the same.
TEST_P(ShellSignalTest, FlushesTheLibraryWhileASaveIsPending)
{
    runOnce(GetParam());
    const QStringList abbreviations = abbreviationsOnDisk();
    EXPECT_TRUE(abbreviations.contains(QStringLiteral(";sig")));
    EXPECT_TRUE(abbreviations.contains(QStringLiteral(";email")));
    EXPECT_TRUE(abbreviations.contains(QStringLiteral(";date")));
    EXPECT_TRUE(readFile(dataPath(QStringLiteral("groups.json"))).contains("Date & Time"));
    EXPECT_TRUE(QFile::exists(dataPath(QStringLiteral("settings.json"))));
}

INSTANTIATE_TEST_SUITE_P(Signals, ShellSignalTest, ::testing::Values(SIGTERM, SIGINT),
    [](const auto &info) { return std::string(info.param == SIGTERM ? "Term" : "Int"); });

TEST_F(ShellProcessTest, StartersComeOnlyOnTheFirstLaunchAndOnlyIntoAnEmptyLibrary)
{
    runOnce();
    QList<Snippet> snippets = snippetsOnDisk();
    snippets.removeIf([](const Snippet &s) { return s.abbreviation == u";sig" || s.abbreviation == u";email"; });
    ASSERT_FALSE(PersistenceService().saveSnippets(snippets));

    runOnce();
    const QStringList abbreviations = abbreviationsOnDisk();
    EXPECT_FALSE(abbreviations.contains(QStringLiteral(";sig")));
    EXPECT_FALSE(abbreviations.contains(QStringLiteral(";email")));
}

TEST_F(ShellProcessTest, AFirstLaunchOverALibraryAddsNothing)
{
    ASSERT_FALSE(PersistenceService().saveSnippets({SnippetFixtures::snippet(QStringLiteral(";sig"))}));
    runOnce();
    EXPECT_EQ(abbreviationsOnDisk().count(QStringLiteral(";sig")), 1);
    EXPECT_FALSE(abbreviationsOnDisk().contains(QStringLiteral(";email")));
}

TEST_F(ShellProcessTest, ALaterStartHandsItsLinksOverInOrderAndEnds)
{
    ShellProcess &running = start();
    ASSERT_TRUE(waitForLaunch(running)) << running.output().toStdString();

    // Garbage on the socket is dropped without harm.
    QLocalSocket intruder;
    intruder.connectToServer(runtimeFolder() + QStringLiteral("/verbatix.socket"));
    ASSERT_TRUE(intruder.waitForConnected());
    intruder.write(QByteArray(64, '\xff'));
    intruder.waitForBytesWritten();
    intruder.disconnectFromServer();

    ShellProcess &later
        = start({QStringLiteral("verbatix://expand?abbreviation=%3Bsig"), QStringLiteral("verbatix://search")});
    EXPECT_TRUE(endsAtOnce(later));
    ASSERT_TRUE(waitUntil([&] { return linksReported(running).size() == 2; }));
    EXPECT_EQ(linksReported(running),
        QStringList({QStringLiteral("verbatix://expand?abbreviation=%3Bsig"), QStringLiteral("verbatix://search")}));
    EXPECT_EQ(running.process.state(), QProcess::Running);
}

// One start may not flood the running instance: the first 32 links are
// handled in order, the others are logged as dropped.
TEST_F(ShellProcessTest, AStartWithTooManyLinksHandsOverOnlyTheFirst)
{
    ShellProcess &running = start();
    ASSERT_TRUE(waitForLaunch(running)) << running.output().toStdString();
    QStringList links;
    for (int i = 0; i < 200; ++i)
        links << QStringLiteral("verbatix://clipboard?n=%1").arg(i);

    ShellProcess &later = start(links);
    EXPECT_TRUE(endsAtOnce(later));
    ASSERT_TRUE(waitUntil([&] {
        return running.output().contains(QStringLiteral("dropped 168 arguments"))
            && linksReported(running).size() >= 32;
    })) << running.output().toStdString();
    EXPECT_EQ(linksReported(running), links.first(32));
}

// A damaged library file as the desktop would meet it: the program starts,
// names the set-aside file, saves the new library at the end, and the next
// start finds it and tells nothing more.
TEST_F(ShellProcessTest, ADamagedLibraryIsSetAsideAndTheNewOneKept)
{
    const QByteArray damaged = "[{\"id\": broken";
    writeFile(dataPath(QStringLiteral("snippets.json")), damaged);
    ShellProcess &first = start();
    ASSERT_TRUE(waitForLaunch(first)) << first.output().toStdString();
    const QStringList kept = QDir(dataFolder()).entryList({QStringLiteral("snippets-unreadable-*.json")});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(waitUntil([&] {
        return first.output().contains(
            QStringLiteral("snippets.json could not be read; set aside as ") + dataPath(kept.first()));
    })) << first.output().toStdString();
    ASSERT_TRUE(endWith(first, SIGTERM)) << first.output().toStdString();
    EXPECT_TRUE(abbreviationsOnDisk().contains(QStringLiteral(";sig")));
    EXPECT_EQ(readFile(dataPath(kept.first())), damaged);

    ShellProcess &second = start();
    ASSERT_TRUE(waitForLaunch(second)) << second.output().toStdString();
    ASSERT_TRUE(endWith(second, SIGTERM));
    EXPECT_FALSE(second.output().contains(QStringLiteral("could not be read"))) << second.output().toStdString();
    EXPECT_TRUE(abbreviationsOnDisk().contains(QStringLiteral(";sig")));
}

TEST_F(ShellProcessTest, TheLockOfAKilledInstanceIsTakenOver)
{
    ShellProcess &killed = start();
    ASSERT_TRUE(waitForLaunch(killed)) << killed.output().toStdString();
    killed.process.kill();
    ASSERT_TRUE(killed.process.waitForFinished());

    ShellProcess &next = start();
    ASSERT_TRUE(waitForLaunch(next)) << next.output().toStdString();
    ShellProcess &later = start({QStringLiteral("verbatix://search")});
    EXPECT_TRUE(endsAtOnce(later));
    EXPECT_TRUE(waitUntil([&] { return linksReported(next) == QStringList {QStringLiteral("verbatix://search")}; }));
}

} // namespace
