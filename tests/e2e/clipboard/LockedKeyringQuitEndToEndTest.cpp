#include "PrivateSecretService.h"
#include "QuitEnding.h"
#include "storage/PersistenceService.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/HelperProcess.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/MissingPackage.h"
#include "testsupport/SnippetFixtures.h"
#include "testsupport/TestTimeScale.h"
#include "testsupport/VisibleWindows.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <utility>

// Xlib's macros clash with Qt's names: X11 comes last.
#include "../Openbox.h"
#include "../ProgramFolders.h"

namespace {

using namespace std::chrono_literals;

// The program itself on a desktop of the test's own whose login keyring is
// locked, as after an automatic login: Xvfb, openbox, and a session bus on
// which the keyring's prompter starts on demand and shows on that display.
// A copy in another program makes the clipboard history want its key; an
// expansion in xterm leaves a use count that only the quit flush writes.
class LockedKeyringTest : public IsolatedDataTest
{
protected:
    void SetUp() override
    {
        IsolatedDataTest::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            SKIP_FOR_MISSING_PACKAGE() << "Xvfb is not installed (the package xvfb; scripts/install-deps installs it)";
        QString failure;
        const QString display = startXvfb(m_server, QStringLiteral("1024x768x24"), failure);
        ASSERT_FALSE(display.isEmpty()) << failure.toStdString();

        m_keyring = std::make_unique<PrivateSecretService>(desktopEnvironment(display));
        ASSERT_TRUE(m_keyring->startFailure().isEmpty()) << m_keyring->startFailure().toStdString();
        ASSERT_TRUE(m_keyring->lockLoginCollection());
        m_environment = m_keyring->environment();
        // Accessibility on, as the user granted it at the first launch.
        run(QStringLiteral("gdbus"),
            {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                QStringLiteral("org.a11y.Bus"), QStringLiteral("--object-path"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("--method"), QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"), QStringLiteral("<true>")});

        m_display = XOpenDisplay(display.toLatin1().constData());
        ASSERT_TRUE(m_display);
        ASSERT_TRUE(startOpenbox(m_windowManager, m_environment, m_display)) << "openbox did not start";

        Snippet signature = SnippetFixtures::snippet(QStringLiteral(";sig"), QStringLiteral("best regards"));
        signature.triggerMode = TriggerMode::Immediate;
        ASSERT_FALSE(PersistenceService().saveSnippets({signature}));
        m_folders.markLaunchedBefore();
    }

    void TearDown() override
    {
        for (QProcess *process : {&m_program, &m_xterm, &m_clipboardOwner}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
        stopHelperProcess(m_windowManager);
        if (m_display && m_server.state() == QProcess::Running)
            XCloseDisplay(m_display);
        if (m_keyring)
            ::kill(pid_t(m_keyring->keyringProcessId()), SIGCONT);
        m_keyring.reset();
        stopHelperProcess(m_server);
        IsolatedDataTest::TearDown();
    }

    // A desktop of its own: nothing of the user's or of other tests is reached.
    QProcessEnvironment desktopEnvironment(const QString &display) const
    {
        for (const char *folder : {"home", "runtime", "config", "data"})
            QDir(m_root.path()).mkpath(QLatin1StringView(folder));
        QFile::setPermissions(
            m_root.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("HOME"), m_root.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_root.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return environment;
    }

    const QString &output()
    {
        m_printed += QString::fromUtf8(m_program.readAll());
        return m_printed;
    }

    void launchProgram()
    {
        QProcessEnvironment environment = m_folders.environment(m_environment, dataFolder());
        // Only the quit flush can have written the library.
        environment.insert(QStringLiteral("VERBATIX_SAVE_DELAY_MS"), QStringLiteral("600000"));
        m_program.setProcessEnvironment(environment);
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        m_program.start(QStringLiteral(VERBATIX_PROGRAM), {});
    }

    void startProgram()
    {
        launchProgram();
        // A start of the whole program is processor work that a busy machine
        // stretches well past ten seconds; until it has finished, a copy
        // would count as made before the launch and go unrecorded.
        ASSERT_TRUE(waitUntil(
            [&] {
                return output().contains(QStringLiteral("launch task finished"))
                    || m_program.state() == QProcess::NotRunning;
            },
            60s))
            << output().toStdString();
        ASSERT_EQ(m_program.state(), QProcess::Running) << output().toStdString();
    }

    // Runs a desktop tool to its end.
    void run(const QString &program, const QStringList &arguments)
    {
        QProcess tool;
        tool.setProcessEnvironment(m_environment);
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tool.start(program, arguments);
        ASSERT_TRUE(tool.waitForFinished(30000)) << program.toStdString();
        ASSERT_EQ(tool.exitCode(), 0) << program.toStdString();
    }

    // xclip owns the clipboard with a text, as any other program's copy.
    void copyInAnotherProgram(const QByteArray &text)
    {
        m_clipboardOwner.setProcessEnvironment(m_environment);
        m_clipboardOwner.start(QStringLiteral("xclip"),
            {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
        m_clipboardOwner.write(text);
        m_clipboardOwner.closeWriteChannel();
    }

    // Types the abbreviation into xterm, which writes each finished line to
    // a file, and gives how many lines hold the expansion. A machine under
    // heavy load may lose the typing: a line that stays unexpanded is typed
    // again, and every expansion that lands counts.
    int expandInATerminal()
    {
        const QString typed = m_root.filePath(QStringLiteral("typed"));
        m_xterm.setProcessEnvironment(m_environment);
        m_xterm.start(QStringLiteral("xterm"),
            {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("cat > \"$0\""), typed});
        const unsigned long xtermWindow = waitForVisibleWindow(
            WindowTrait::Class, QStringLiteral("XTerm"), 30s, m_environment.value(QStringLiteral("DISPLAY")));
        EXPECT_NE(xtermWindow, 0UL) << "xterm showed no window";
        if (xtermWindow)
            run(QStringLiteral("xdotool"),
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(xtermWindow)});
        const auto expansions = [&typed] {
            QFile file(typed);
            return file.open(QIODevice::ReadOnly) ? int(file.readAll().count("best regards\n")) : 0;
        };
        // What is proven here is the quit, so the line is ended only once the
        // expansion has landed: the notice comes once the insertion has ended
        // and the use is counted.
        run(QStringLiteral("xdotool"),
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral(";sig")});
        EXPECT_TRUE(waitUntil([&] { return windowShown(WindowTrait::Name, QStringLiteral("^Verbatix Notice$")); }))
            << output().toStdString();
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
        EXPECT_TRUE(waitUntil([&] { return expansions() > 0; })) << output().toStdString();
        return expansions();
    }

    // The history has wanted its key and found the keyring locked. The copy
    // is read, saved and refused across the display, a worker and the
    // keyring's daemon, each of which a busy machine stretches.
    void copyUntilTheHistoryWaitsForTheKeyring()
    {
        copyInAnotherProgram("copied elsewhere");
        ASSERT_TRUE(waitUntil([&] { return output().contains(QStringLiteral("stays in memory until")); }, 40s))
            << output().toStdString();
    }

    // Whether a visible window of the test's desktop matches.
    bool windowShown(WindowTrait trait, const QString &pattern) const
    {
        return !visibleWindows(trait, pattern, m_environment.value(QStringLiteral("DISPLAY"))).isEmpty();
    }

    // A window of the keyring's prompter (gcr-prompter).
    bool promptShown() const { return windowShown(WindowTrait::Class, QStringLiteral("prompter")); }

    // Whether the program has its own handler for SIGTERM yet, from the
    // caught-signals mask the kernel shows.
    bool catchesSigterm()
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(m_program.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("SigCgt:"))
                return line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ULL << (SIGTERM - 1));
        }
        return false;
    }

    // Whether the program, once told to quit, ends by itself. How fast it
    // does is the quit benchmark's figure; a busy machine, or the sanitizers'
    // leak scan at exit, gets a minute here.
    bool endsByItself()
    {
        const bool ended = m_program.waitForFinished(scaledCeilingMs(60000));
        output();
        return ended;
    }

    qint64 useCountOnDisk()
    {
        for (const Snippet &snippet :
            PersistenceService::loadSnippets(readFile(dataPath(QStringLiteral("snippets.json")))))
            if (snippet.abbreviation == u";sig")
                return snippet.useCount;
        return -1;
    }

    QTemporaryDir m_root;
    QProcess m_server;
    std::unique_ptr<PrivateSecretService> m_keyring;
    QProcessEnvironment m_environment;
    Display *m_display = nullptr;
    QProcess m_windowManager;
    ProgramFolders m_folders;
    QProcess m_program;
    QString m_printed;
    QProcess m_clipboardOwner;
    QProcess m_xterm;
};

class LockedKeyringQuitTest : public LockedKeyringTest, public ::testing::WithParamInterface<QuitEnding>
{ };

TEST_P(LockedKeyringQuitTest, EndsByItselfWithTheUseCountOnDisk)
{
    startProgram();
    copyUntilTheHistoryWaitsForTheKeyring();
    const int expanded = expandInATerminal();
    ASSERT_GT(expanded, 0);

    switch (GetParam()) {
    case QuitEnding::terminatedWhileTheKeyringHangs:
        ASSERT_EQ(::kill(pid_t(m_keyring->keyringProcessId()), SIGSTOP), 0);
        [[fallthrough]];
    case QuitEnding::terminated:
        ::kill(pid_t(m_program.processId()), SIGTERM);
        break;
    case QuitEnding::displayLost:
        // The test's own connection goes first: Xlib cannot close one whose
        // server is gone.
        XCloseDisplay(std::exchange(m_display, nullptr));
        m_server.kill();
        m_server.waitForFinished();
        break;
    }
    ASSERT_TRUE(endsByItself()) << "still running a minute later: " << output().toStdString();
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << output().toStdString();
    // Losing the display always ends with status 1, so a sanitizer's report
    // shows only in what the program printed.
    EXPECT_EQ(m_program.exitCode(), GetParam() == QuitEnding::displayLost ? 1 : 0) << output().toStdString();
    EXPECT_FALSE(output().contains(QStringLiteral("Sanitizer"))) << output().toStdString();
    EXPECT_EQ(useCountOnDisk(), expanded);
}

INSTANTIATE_TEST_SUITE_P(Endings, LockedKeyringQuitTest,
    ::testing::Values(QuitEnding::terminated, QuitEnding::displayLost, QuitEnding::terminatedWhileTheKeyringHangs),
    [](const auto &info) {
        switch (info.param) {
        case QuitEnding::terminated:
            return std::string("Sigterm");
        case QuitEnding::displayLost:
            return std::string("XServerKilled");
        case QuitEnding::terminatedWhileTheKeyringHangs:
            return std::string("SigtermWhileTheKeyringHangs");
        }
        return std::string();
    });

// SIGTERM as early as the program handles it, while its stores load, the
// history asks the locked keyring for its key and the launch task waits for
// the settings: what the start left waiting ends with the program, and the
// library is kept.
TEST_F(LockedKeyringTest, ASigtermWhileStartingEndsCleanly)
{
    launchProgram();
    ASSERT_TRUE(waitUntil([&] { return catchesSigterm() || m_program.state() == QProcess::NotRunning; }, 60s))
        << output().toStdString();
    ASSERT_EQ(m_program.state(), QProcess::Running) << output().toStdString();

    ::kill(pid_t(m_program.processId()), SIGTERM);
    ASSERT_TRUE(endsByItself()) << "still running a minute later: " << output().toStdString();
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << output().toStdString();
    EXPECT_EQ(m_program.exitCode(), 0) << output().toStdString();
    EXPECT_FALSE(output().contains(QStringLiteral("Sanitizer"))) << output().toStdString();
    EXPECT_EQ(useCountOnDisk(), 0);
}

// No prompt is shown for the history's key: the history waits in memory for
// the desktop to unlock the keyring, and is sealed on disk once it has.
TEST_F(LockedKeyringTest, TheHistoryWaitsForTheDesktopToUnlockTheKeyring)
{
    startProgram();
    copyUntilTheHistoryWaitsForTheKeyring();
    const QString history = dataPath(QStringLiteral("clipboard-history.json"));
    EXPECT_FALSE(QFile::exists(history));
    EXPECT_FALSE(promptShown());

    ASSERT_TRUE(m_keyring->unlockLoginCollection());
    ASSERT_TRUE(waitUntil([&] {
        QFile file(history);
        return file.open(QIODevice::ReadOnly) && file.read(4) == "VXC1";
    })) << output().toStdString();
    EXPECT_FALSE(readFile(history).contains("copied elsewhere"));
    EXPECT_FALSE(promptShown());

    ::kill(pid_t(m_program.processId()), SIGTERM);
    ASSERT_TRUE(m_program.waitForFinished(30000)) << output().toStdString();
}

} // namespace
