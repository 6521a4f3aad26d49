#include "DesktopTest.h"
#include "testsupport/TypingTarget.h"

#include "testsupport/EventLoopWait.h"
#include "testsupport/HelperProcess.h"

#include <QUrl>

#include <iostream>

#include <optional>

// Xlib's macros clash with Qt's names: X11 comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// A window property that is one 32-bit value, read on a connection of the
// test's own.
std::optional<unsigned long> cardinal(Display *display, Window window, const char *name, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char *data = nullptr;
    const int status = XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False, type,
        &actualType, &format, &items, &left, &data);
    std::optional<unsigned long> value;
    if (status == Success && data && items == 1 && format == 32)
        value = *reinterpret_cast<unsigned long *>(data);
    if (data)
        XFree(data);
    return value;
}

// The fill-in host program (fillinhost/FillInHost.cpp) on the test desktop.
class FillInHost
{
public:
    explicit FillInHost(const DesktopSession &session)
    {
        QProcessEnvironment environment = session.environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine())
                m_reports.append(QString::fromUtf8(m_process.readLine()).trimmed());
        });
        m_process.start(QStringLiteral(VERBATIX_FILL_IN_HOST));
    }
    ~FillInHost()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    void present(const QString &content) { m_process.write("present " + QUrl::toPercentEncoding(content) + '\n'); }

    // The first report that starts with `kind`, taken from the list; empty
    // when none came in time.
    QString take(const QString &kind)
    {
        QString found;
        waitUntil([&] {
            for (const QString &report : std::as_const(m_reports)) {
                if (report.startsWith(kind)) {
                    found = report;
                    return true;
                }
            }
            return false;
        });
        m_reports.removeOne(found);
        return found;
    }

    QStringList reports() const { return m_reports; }

private:
    QProcess m_process;
    QStringList m_reports;
};

// Openbox runs the desktop: focus hand-back and focus-stealing prevention
// are the window manager's, so they are tested against a real one.
class FillInPanelEndToEndTest : public DesktopTest
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display);
        // A window manager that ran before leaves its marks on the root
        // window; the new one is ready once it has put them there again.
        const Window root = DefaultRootWindow(display);
        for (const char *mark : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED"})
            XDeleteProperty(display, root, XInternAtom(display, mark, False));
        XSync(display, False);
        m_windowManager.setProcessEnvironment(session.environment());
        m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        ASSERT_TRUE(m_windowManager.waitForStarted()) << "openbox is not installed (scripts/install-deps installs it)";
        ASSERT_TRUE(waitUntil([&] {
            Atom type = None;
            int format = 0;
            unsigned long items = 0;
            unsigned long left = 0;
            unsigned char *data = nullptr;
            XGetWindowProperty(display, root, XInternAtom(display, "_NET_SUPPORTED", False), 0, 0, False,
                AnyPropertyType, &type, &format, &items, &left, &data);
            if (data)
                XFree(data);
            return type != None && cardinal(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).has_value();
        }));
        target = std::make_unique<TypingTarget>(session);
        ASSERT_TRUE(target->startFailure().isEmpty()) << target->startFailure().toStdString();
        run(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(target->windowId())});
        ASSERT_TRUE(target->focus(QStringLiteral("textField")));
        host = std::make_unique<FillInHost>(session);
        ASSERT_FALSE(host->take(QStringLiteral("ready")).isEmpty());
    }

    void TearDown() override
    {
        host.reset();
        target.reset();
        stopHelperProcess(m_windowManager);
        if (display)
            XCloseDisplay(display);
    }

    unsigned long activeWindow()
    {
        return cardinal(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW).value_or(None);
    }

    // Opens the request and waits until the panel is the active window.
    unsigned long presentMail()
    {
        host->present(QStringLiteral("Dear {{input:Name}}, {{select:warm,formal}}{{optional:PS}} P.S.{{/optional}}"));
        const QStringList shown = host->take(QStringLiteral("shown")).split(u' ');
        if (shown.size() != 3) {
            ADD_FAILURE() << "the panel never became active; reports: " << host->reports().join(u" | ").toStdString();
            return None;
        }
        std::cout << "presentFields to active panel: " << shown[2].toStdString() << " ms" << std::endl;
        const unsigned long panel = shown[1].toULong();
        EXPECT_TRUE(waitUntil([&] { return activeWindow() == panel; })) << "the window manager made it active";
        return panel;
    }

    void key(const QString &keys)
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"), keys});
    }

    Display *display = nullptr;
    std::unique_ptr<TypingTarget> target;
    std::unique_ptr<FillInHost> host;

private:
    QProcess m_windowManager;
};

TEST_F(FillInPanelEndToEndTest, TheKeyboardAnswersThePanelAndTheFocusGoesBack)
{
    const unsigned long panel = presentMail();
    ASSERT_NE(panel, None);
    // Xlib hands 32-bit values over as longs.
    const std::optional<unsigned long> desktop = cardinal(display, panel, "_NET_WM_DESKTOP", XA_CARDINAL);
    ASSERT_TRUE(desktop);
    EXPECT_EQ(quint32(*desktop), 0xFFFFFFFFu) << "on every desktop";

    run(QStringLiteral("xdotool"),
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("Ann")});
    key(QStringLiteral("Tab"));
    key(QStringLiteral("Down"));
    key(QStringLiteral("Tab"));
    key(QStringLiteral("space"));
    key(QStringLiteral("ctrl+Return"));

    const QStringList inserted = host->take(QStringLiteral("inserted")).split(u' ');
    ASSERT_EQ(inserted.size(), 3) << host->reports().join(u" | ").toStdString();
    EXPECT_EQ(QUrl::fromPercentEncoding(inserted[1].toLatin1()), QStringLiteral("Dear Ann, formal P.S."));
    EXPECT_EQ(QUrl::fromPercentEncoding(inserted[2].toLatin1()),
        QStringLiteral("Name=Ann&PS=true&__verbatix_unnamed__%2Fselect1=formal"));
    ASSERT_FALSE(host->take(QStringLiteral("closed")).isEmpty());
    EXPECT_EQ(activeWindow(), target->windowId()) << "the window typed in is active again";
    EXPECT_TRUE(target->focus(QStringLiteral("textField")));
}

TEST_F(FillInPanelEndToEndTest, EscapeCancelsAndTheFocusGoesBack)
{
    ASSERT_NE(presentMail(), None);
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("Bo")});
    key(QStringLiteral("Escape"));
    EXPECT_FALSE(host->take(QStringLiteral("cancelled")).isEmpty());
    ASSERT_FALSE(host->take(QStringLiteral("closed")).isEmpty());
    EXPECT_EQ(activeWindow(), target->windowId());
    EXPECT_TRUE(host->reports().filter(QStringLiteral("inserted")).isEmpty());
}

} // namespace
