#include "ProgramFolders.h"

#include "testsupport/EventLoopWait.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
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

    // The first mapped top-level window whose title matches `pattern`, or None.
    Window visibleWindowNamed(const QString &pattern)
    {
        const QStringList ids
            = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern})
                  .split(u'\n', Qt::SkipEmptyParts);
        return ids.isEmpty() ? None : Window(ids.first().toULong());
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

} // namespace
