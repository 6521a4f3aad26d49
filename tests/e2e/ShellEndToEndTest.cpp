#include "ProgramActions.h"
#include "ProgramFolders.h"

#include "testsupport/EarlierLibrary.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/FileDamage.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/VisibleWindows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

// Xlib's macros clash with Qt's names: the desktop fixture, which brings
// X11, comes last.
#include "OpenboxTest.h"
#include "ScreenCapture.h"
#include "WindowClosing.h"

namespace {

// The program itself under openbox: its main window opens with the start,
// a later plain start brings it back after it was closed, and every window
// state is saved as a picture for review.
class ShellEndToEndTest : public OpenboxTestOn<IsolatedDataTest>
{
protected:
    void SetUp() override
    {
        OpenboxTestOn<IsolatedDataTest>::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
    }

    void TearDown() override
    {
        for (QProcess *process : {&m_running, &m_later}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
        OpenboxTestOn<IsolatedDataTest>::TearDown();
    }

    void startProgram(QProcess &process, const QStringList &arguments = {})
    {
        process.setProcessEnvironment(m_folders.environment(session.environment(), dataFolder()));
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(VERBATIX_PROGRAM), arguments);
    }

    // The output of xdotool run on the test desktop with `arguments`.
    QString xdotool(const QStringList &arguments)
    {
        QProcess run;
        run.setProcessEnvironment(session.environment());
        run.start(QStringLiteral("xdotool"), arguments);
        run.waitForFinished();
        return QString::fromUtf8(run.readAllStandardOutput());
    }

    Window visibleMainWindow() { return visibleWindowNamed(QStringLiteral("^Verbatix$")); }

    void askToClose(Window window) { ::askToClose(display, window); }

    static inline const QString welcomeTitle = QStringLiteral("^Welcome to Verbatix$");

    // Starts the program for its first launch: the welcome once it is the
    // active window, or None.
    Window startToTheWelcome()
    {
        startProgram(m_running);
        Window dialog = None;
        if (!waitUntil([&] { return (dialog = visibleWindowNamed(welcomeTitle)) != None; }))
            return None;
        return waitUntil([&] { return activeWindow() == dialog; }) ? dialog : None;
    }

    void saveScreenshot(Window window, const QString &state)
    {
        EXPECT_TRUE(saveForReview(windowImage(display, window), u"shell-"_qs + state));
    }

    QProcess m_running;
    QProcess m_later;
    ProgramFolders m_folders;
};

TEST_F(ShellEndToEndTest, OpensTheMainWindowAndALaterStartBringsItBack)
{
    m_folders.markLaunchedBefore();
    startProgram(m_running);
    Window window = None;
    ASSERT_TRUE(waitUntil([&] { return (window = visibleMainWindow()) != None; }))
        << QString::fromUtf8(m_running.readAll()).toStdString();
    // Once the window manager has framed and drawn it.
    ASSERT_TRUE(waitUntil([&] { return activeWindow() != None; }));
    saveScreenshot(window, u"main-window"_qs);

    askToClose(window);
    ASSERT_TRUE(waitUntil([&] { return visibleMainWindow() == None; }));
    EXPECT_EQ(m_running.state(), QProcess::Running) << "closing the window does not end the program";

    startProgram(m_later);
    ASSERT_TRUE(m_later.waitForFinished(20000));
    EXPECT_EQ(m_later.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return visibleMainWindow() != None; }));

    m_running.terminate();
    ASSERT_TRUE(m_running.waitForFinished(20000));
    EXPECT_EQ(m_running.exitCode(), 0);
}

TEST_F(ShellEndToEndTest, TheFirstLaunchWelcomesByKeyboardAndTheNextStartDoesNot)
{
    const Window dialog = startToTheWelcome();
    ASSERT_NE(dialog, None) << QString::fromUtf8(m_running.readAll()).toStdString();
    saveScreenshot(dialog, u"onboarding-first-launch"_qs);

    xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("400"), QStringLiteral("Right"),
        QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Return")});
    EXPECT_TRUE(waitUntil([&] { return visibleWindowNamed(welcomeTitle) == None; }));
    m_running.terminate();
    ASSERT_TRUE(m_running.waitForFinished(20000));

    startProgram(m_later);
    ASSERT_TRUE(waitUntil([&] { return visibleMainWindow() != None; }));
    EXPECT_FALSE(waitUntil([&] { return visibleWindowNamed(welcomeTitle) != None; }, std::chrono::milliseconds(2000)));
    m_later.terminate();
    ASSERT_TRUE(m_later.waitForFinished(20000));
}

// Whether the session's accessibility switch is on.
bool sessionAccessibilityIsOn(const DesktopSession &session)
{
    QProcess call;
    call.setProcessEnvironment(session.environment());
    call.start(QStringLiteral("dbus-send"),
        {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.a11y.Bus"),
            QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties.Get"),
            QStringLiteral("string:org.a11y.Status"), QStringLiteral("string:IsEnabled")});
    call.waitForFinished();
    return call.readAllStandardOutput().contains("boolean true");
}

// Accessibility turned on from the welcome takes effect at once: no relaunch
// ends the program, and the welcome goes on to its last step.
TEST_F(ShellEndToEndTest, TheWelcomeGoesOnAfterRequestingAccessibility)
{
    setAccessibility(false);
    ASSERT_FALSE(sessionAccessibilityIsOn(session));
    const Window dialog = startToTheWelcome();
    ASSERT_NE(dialog, None) << QString::fromUtf8(m_running.readAll()).toStdString();

    // To the third step, then from Next back past Back to the request.
    xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("400"), QStringLiteral("Right"),
        QStringLiteral("Right"), QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab")});
    saveScreenshot(dialog, u"onboarding-request"_qs);
    xdotool({QStringLiteral("key"), QStringLiteral("space")});
    ASSERT_TRUE(waitUntil([&] { return sessionAccessibilityIsOn(session); })) << "the request turned accessibility on";
    saveScreenshot(dialog, u"onboarding-granted"_qs);

    xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("400"), QStringLiteral("Right")});
    saveScreenshot(dialog, u"onboarding-all-set"_qs);
    // Return is "Get Started" only on the last step.
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(waitUntil([&] { return visibleWindowNamed(welcomeTitle) == None; }));
    EXPECT_FALSE(m_running.waitForFinished(3000)) << "the program relaunched: " << m_running.readAll().toStdString();
    EXPECT_NE(visibleMainWindow(), None);

    m_running.terminate();
    ASSERT_TRUE(m_running.waitForFinished(20000));
}

TEST_F(ShellEndToEndTest, HelpAndStatisticsOpenAndCloseByKeyboard)
{
    m_folders.markLaunchedBefore();
    startProgram(m_running);
    Window window = None;
    ASSERT_TRUE(waitUntil([&] { return (window = visibleMainWindow()) != None; }))
        << QString::fromUtf8(m_running.readAll()).toStdString();
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == window; }));

    const QString help = QStringLiteral("^Verbatix Help$");
    xdotool({QStringLiteral("key"), QStringLiteral("F1")});
    Window dialog = None;
    ASSERT_TRUE(waitUntil([&] { return (dialog = visibleWindowNamed(help)) != None; }));
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == dialog; }));
    saveScreenshot(dialog, u"help"_qs);
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(waitUntil([&] { return visibleWindowNamed(help) == None; }));

    const QString statistics = QStringLiteral("^Statistics$");
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == window; }));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")});
    ASSERT_TRUE(waitUntil([&] { return (dialog = visibleWindowNamed(statistics)) != None; }))
        << "the menu's command and the toolbar's share the keys";
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == dialog; }));
    saveScreenshot(dialog, u"statistics"_qs);
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(waitUntil([&] { return visibleWindowNamed(statistics) == None; }));

    m_running.terminate();
    ASSERT_TRUE(m_running.waitForFinished(20000));
}

// One library file damaged before the program starts.
struct DamagedFile
{
    const char *fileName;
    FileDamage::Damage damage;
};

// A damaged library file met by the program itself under openbox: the alert
// names the set-aside file, a snippet another program creates through the
// session bus is written at quit, and the next start finds it, tells of
// nothing and leaves the set-aside copy as the damage left it. The table of
// every file and damage over the stores alone is LibraryLoadFailureTest.
class DamagedFileEndToEndTest : public ShellEndToEndTest, public ::testing::WithParamInterface<DamagedFile>
{
protected:
    QString printed()
    {
        m_printed += QString::fromUtf8(m_running.readAll());
        return m_printed;
    }

    // Whether the running program's search finds the abbreviation, asked
    // again until it does while the program starts.
    bool finds(const QString &abbreviation, std::chrono::milliseconds ceiling)
    {
        return waitUntil(
            [&] {
                return callProgramAction(session.environment(), QStringLiteral("SearchSnippets"),
                    {u'\'' + abbreviation + u'\'', QStringLiteral("5")})
                    .contains(QStringLiteral("'abbreviation': <'%1'>").arg(abbreviation));
            },
            ceiling);
    }

    bool quits()
    {
        m_running.terminate();
        return m_running.waitForFinished(20000) && m_running.exitStatus() == QProcess::NormalExit
            && m_running.exitCode() == 0;
    }

    QString m_printed;
};

TEST_P(DamagedFileEndToEndTest, IsSetAsideToldOfAndAnEditSurvivesARestart)
{
    const DamagedFile damaged = GetParam();
    writeEarlierLibrary(SnippetFixtures::group(QStringLiteral("Old")));
    const QString fileName = QLatin1StringView(damaged.fileName);
    const QByteArray damagedBytes = FileDamage::damage(dataPath(fileName), damaged.damage);
    m_folders.markLaunchedBefore();

    startProgram(m_running);
    Window alert = None;
    ASSERT_TRUE(
        waitUntil([&] { return (alert = visibleWindowNamed(QStringLiteral("^Library File Set Aside$"))) != None; },
            std::chrono::seconds(60)))
        << printed().toStdString();
    const QStringList setAside
        = QDir(dataFolder())
              .entryList({QFileInfo(fileName).completeBaseName() + QStringLiteral("-unreadable-*")}, QDir::AllEntries);
    ASSERT_EQ(setAside.size(), 1);
    EXPECT_TRUE(waitUntil([&] {
        return printed().contains(
            fileName + QStringLiteral(" could not be read; set aside as ") + dataPath(setAside.first()));
    })) << m_printed.toStdString();
    // Once the window manager has framed and drawn it.
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == alert; }));
    saveScreenshot(alert, QStringLiteral("load-failure-") + QFileInfo(fileName).completeBaseName());

    const QString created = callProgramAction(session.environment(), QStringLiteral("CreateSnippet"),
        {QStringLiteral("';new'"), QStringLiteral("'New'"), QStringLiteral("'kept'"), QStringLiteral("'New Group'")});
    ASSERT_TRUE(created.contains(QStringLiteral("'abbreviation': <';new'>")))
        << created.toStdString() << printed().toStdString();
    ASSERT_TRUE(quits()) << printed().toStdString();

    m_printed.clear();
    startProgram(m_running);
    EXPECT_TRUE(finds(QStringLiteral(";new"), std::chrono::seconds(60))) << printed().toStdString();
    // The library is in: what the damaged file did not hold is still there.
    EXPECT_EQ(finds(QStringLiteral(";old"), {}), fileName != QStringLiteral("snippets.json"));
    ASSERT_TRUE(quits()) << printed().toStdString();
    EXPECT_FALSE(printed().contains(QStringLiteral("could not be read"))) << m_printed.toStdString();
    EXPECT_EQ(FileDamage::setAsideContents(dataPath(setAside.first()), damaged.damage), damagedBytes);
}

// Each file once, with the damages spread over them; root reads an
// unreadable file, so none of these depends on who runs them.
INSTANTIATE_TEST_SUITE_P(Files, DamagedFileEndToEndTest,
    ::testing::Values(DamagedFile {"snippets.json", FileDamage::Damage::Truncated},
        DamagedFile {"groups.json", FileDamage::Damage::Garbage},
        DamagedFile {"settings.json", FileDamage::Damage::Folder},
        DamagedFile {"versions.json", FileDamage::Damage::Garbage}),
    [](const ::testing::TestParamInfo<DamagedFile> &info) {
        return QFileInfo(QLatin1StringView(info.param.fileName)).completeBaseName().toStdString()
            + FileDamage::nameOf(info.param.damage);
    });

} // namespace
