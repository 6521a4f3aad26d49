#include "DesktopTest.h"
#include "testsupport/TypingTarget.h"

#include "platform/linux/X11Workspace.h"
#include "testsupport/EventLoopWait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>

// Xlib's macros clash with Qt's names: X11 comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Plays the window manager: names the active window and the window's
// application id, as a desktop would.
class WindowManagerStandIn
{
public:
    WindowManagerStandIn()
        : m_display(XOpenDisplay(nullptr))
    { }
    ~WindowManagerStandIn()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    bool isConnected() const { return m_display; }

    void activate(unsigned long window)
    {
        setProperty(DefaultRootWindow(m_display), "_NET_ACTIVE_WINDOW", XA_WINDOW, 32,
            reinterpret_cast<const unsigned char *>(&window), 1);
    }

    void setApplicationId(unsigned long window, const QByteArray &id)
    {
        setProperty(window, "_GTK_APPLICATION_ID", XInternAtom(m_display, "UTF8_STRING", False), 8,
            reinterpret_cast<const unsigned char *>(id.constData()), int(id.size()));
    }

private:
    void setProperty(
        unsigned long window, const char *name, Atom type, int format, const unsigned char *data, int count)
    {
        XChangeProperty(
            m_display, window, XInternAtom(m_display, name, False), type, format, PropModeReplace, data, count);
        XSync(m_display, False);
    }

    Display *m_display;
};

class X11WorkspaceEndToEndTest : public DesktopTest
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(windowManager.isConnected());
        target = std::make_unique<TypingTarget>(session);
        ASSERT_TRUE(target->startFailure().isEmpty()) << target->startFailure().toStdString();
        workspace = X11Workspace::create();
        ASSERT_TRUE(workspace);
    }

    // The desktop is shared by the whole program: the entries go with the test.
    void TearDown() override
    {
        for (const QString &path : std::as_const(m_installedEntries))
            QFile::remove(path);
        DesktopTest::TearDown();
    }

    // Writes a desktop entry that claims windows of the given class.
    void installDesktopEntry(const QString &id, const QString &windowClass, const QString &categories = {})
    {
        const QString folder
            = session.environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/applications");
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile entry(folder + QLatin1Char('/') + id + QStringLiteral(".desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        m_installedEntries << entry.fileName();
        entry.write(QStringLiteral(
            "[Desktop Entry]\nType=Application\nName=Typing\nExec=true\nStartupWMClass=%1\nCategories=%2\n")
                        .arg(windowClass, categories)
                        .toUtf8());
    }

    // Activates the target's window and waits for the workspace to report it.
    std::optional<RunningApplication> activateTarget()
    {
        windowManager.activate(target->windowId());
        waitUntil([&] {
            const std::optional<RunningApplication> &frontmost = workspace->frontmostApplication();
            return frontmost && frontmost->processId == target->processId();
        });
        return workspace->frontmostApplication();
    }

    WindowManagerStandIn windowManager;
    std::unique_ptr<TypingTarget> target;
    std::unique_ptr<X11Workspace> workspace;

private:
    QStringList m_installedEntries;
};

TEST_F(X11WorkspaceEndToEndTest, TheActiveWindowNamesTheFrontmostApplication)
{
    // Qt names the window class after the program.
    const QString windowClass = QStringLiteral("verbatix_typing_target");
    installDesktopEntry(QStringLiteral("org.example.TypingTarget"), windowClass);

    const std::optional<RunningApplication> byClass = activateTarget();
    ASSERT_TRUE(byClass);
    EXPECT_EQ(byClass->name, QStringLiteral("Typing")) << "named as the desktop entry names it";
    EXPECT_EQ(byClass->bundleId, QStringLiteral("org.example.TypingTarget")) << "found through StartupWMClass";
    EXPECT_FALSE(byClass->isTerminalEmulator);

    windowManager.activate(None);
    EXPECT_TRUE(waitUntil([&] { return !workspace->frontmostApplication(); }));

    windowManager.setApplicationId(target->windowId(), "org.example.Typing");
    const std::optional<RunningApplication> byApplicationId = activateTarget();
    ASSERT_TRUE(byApplicationId);
    EXPECT_EQ(byApplicationId->bundleId, QStringLiteral("org.example.Typing"));
    EXPECT_EQ(byApplicationId->name, windowClass) << "no desktop entry names it";
}

// A change that reaches the workspace while it waits for the answer to
// another request of its own is taken in with that answer, off the socket:
// it still names the frontmost application.
TEST_F(X11WorkspaceEndToEndTest, AChangeThatComesDuringAnotherRequestIsSeen)
{
    const std::optional<RunningApplication> frontmost = activateTarget();
    ASSERT_TRUE(frontmost);

    windowManager.activate(None);
    EXPECT_FALSE(workspace->isTerminated(*frontmost));
    EXPECT_TRUE(waitUntil([&] { return !workspace->frontmostApplication(); }));
}

// Terminal emulators get Shift+Insert for a paste: told by their desktop
// entry's category, and xterm, which often has no entry, by its class.
TEST_F(X11WorkspaceEndToEndTest, TellsTerminalEmulatorsApart)
{
    installDesktopEntry(QStringLiteral("org.example.Terminal"), QStringLiteral("verbatix_typing_target"),
        QStringLiteral("System;TerminalEmulator;"));
    // A workspace reads the entries once, maybe already for a window that
    // was active when it was made.
    workspace = X11Workspace::create();
    ASSERT_TRUE(workspace);
    const std::optional<RunningApplication> byCategory = activateTarget();
    ASSERT_TRUE(byCategory);
    EXPECT_EQ(byCategory->bundleId, QStringLiteral("org.example.Terminal"));
    EXPECT_TRUE(byCategory->isTerminalEmulator);

    QProcess xterm;
    xterm.setProcessEnvironment(session.environment());
    xterm.start(QStringLiteral("xterm"), {QStringLiteral("-e"), QStringLiteral("cat")});
    ASSERT_TRUE(xterm.waitForStarted());
    const auto stopXterm = qScopeGuard([&] {
        xterm.kill();
        xterm.waitForFinished();
    });
    const unsigned long xtermWindow = waitForVisibleWindow(
        WindowTrait::ProcessId, QStringLiteral("^%1$").arg(xterm.processId()), std::chrono::seconds(10));
    ASSERT_NE(xtermWindow, 0UL);
    windowManager.activate(xtermWindow);
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<RunningApplication> &frontmost = workspace->frontmostApplication();
        return frontmost && frontmost->processId == xterm.processId();
    }));
    EXPECT_EQ(workspace->frontmostApplication()->name, QStringLiteral("XTerm"));
    EXPECT_TRUE(workspace->frontmostApplication()->isTerminalEmulator);
}

// A prompt that grabs the keyboard never becomes the active window by
// itself: the grab is seen from the focus events the server delivers.
TEST_F(X11WorkspaceEndToEndTest, AKeyboardGrabOfAnotherClientIsSeenUntilItEnds)
{
    ASSERT_TRUE(target->focus(QStringLiteral("textField")));
    ASSERT_FALSE(workspace->isKeyboardGrabbed());
    Display *grabber = XOpenDisplay(nullptr);
    ASSERT_TRUE(grabber);
    const auto closeGrabber = qScopeGuard([&] { XCloseDisplay(grabber); });
    ASSERT_EQ(XGrabKeyboard(grabber, DefaultRootWindow(grabber), False, GrabModeAsync, GrabModeAsync, CurrentTime),
        GrabSuccess);
    XSync(grabber, False);
    EXPECT_TRUE(waitUntil([&] { return workspace->isKeyboardGrabbed(); }));

    XUngrabKeyboard(grabber, CurrentTime);
    XSync(grabber, False);
    EXPECT_TRUE(waitUntil([&] { return !workspace->isKeyboardGrabbed(); }));
}

} // namespace
