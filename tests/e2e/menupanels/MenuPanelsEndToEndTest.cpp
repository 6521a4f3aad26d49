#include "ProgramFolders.h"
#include "storage/PersistenceService.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/SnippetFixtures.h"
#include "testsupport/TypingTarget.h"
#include "testsupport/VisibleWindows.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>

// Xlib's macros clash with Qt's names: the desktop fixture, which brings
// X11, comes last.
#include "OpenboxTest.h"
#include "ScreenCapture.h"
#include "WindowClosing.h"

#include <X11/extensions/shape.h>

namespace {

using namespace std::chrono_literals;

// The program itself under openbox, with trayer as the desktop's tray, a
// library holding ";sig", and the typing target as the application the
// user works in.
class MenuPanelsEndToEndTest : public OpenboxTestOn<IsolatedDataTest>
{
protected:
    void SetUp() override
    {
        OpenboxTestOn::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        run(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
        Snippet signature = SnippetFixtures::snippet(u";sig"_qs, u"Best regards"_qs);
        signature.label = u"Signature"_qs;
        PersistenceService files;
        ASSERT_FALSE(files.saveSnippets({signature}));

        m_tray.setProcessEnvironment(session.environment());
        m_tray.start(QStringLiteral("trayer"),
            {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"), QStringLiteral("right"),
                QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"),
                QStringLiteral("32"), QStringLiteral("--SetDockType"), QStringLiteral("true"),
                QStringLiteral("--SetPartialStrut"), QStringLiteral("true"), QStringLiteral("--transparent"),
                QStringLiteral("false")});
        ASSERT_TRUE(m_tray.waitForStarted()) << "trayer (scripts/install-deps installs it)";
        ASSERT_TRUE(waitUntil([&] { return trayWindow() != None; }, 60s))
            << "trayer never showed: " << trayState().toStdString();

        // The session's accessibility switch, as the program's first launch
        // turns it on; on before the program starts, which would otherwise
        // restart itself once the grant arrives.
        setAccessibility(true);

        target = std::make_unique<TypingTarget>(session);
        ASSERT_TRUE(target->startFailure().isEmpty()) << target->startFailure().toStdString();

        m_folders.markLaunchedBefore();
        startProgram(m_program);
        Window main = None;
        ASSERT_TRUE(waitUntil([&] { return (main = visibleWindowNamed(u"^Verbatix$"_qs)) != None; }, 60s))
            << QString::fromUtf8(m_program.readAll()).toStdString();
        // The tray icon has joined trayer once it asks for room.
        ASSERT_TRUE(waitUntil([&] { return geometry(trayWindow()).width() > 4; }, 20s))
            << "the icon never joined trayer: " << trayState().toStdString();
        // Typing is watched once the launch has started expansion.
        QString output;
        ASSERT_TRUE(waitUntil(
            [&] { return (output += QString::fromUtf8(m_program.readAll())).contains(u"expansion armed"_qs); }, 30s))
            << output.toStdString();
        focusTarget();
    }

    void TearDown() override
    {
        for (QProcess *process : {&m_program, &m_later, &m_tray}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(10000))
                    process->kill();
                process->waitForFinished();
            }
        }
        target.reset();
        OpenboxTestOn::TearDown();
    }

    void startProgram(QProcess &process, const QStringList &arguments = {})
    {
        process.setProcessEnvironment(m_folders.environment(session.environment(), dataFolder()));
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(VERBATIX_PROGRAM), arguments);
    }

    void focusTarget() { ASSERT_TRUE(OpenboxTestOn::focusTarget(*target, QStringLiteral("textField"))); }

    QString xdotool(const QStringList &arguments)
    {
        QProcess tool;
        tool.setProcessEnvironment(session.environment());
        tool.start(QStringLiteral("xdotool"), arguments);
        tool.waitForFinished();
        return QString::fromUtf8(tool.readAllStandardOutput());
    }

    // Whether trayer runs and what it said, for a tray that never showed.
    QString trayState()
    {
        const QString state
            = m_tray.state() == QProcess::Running ? u"running"_qs : u"ended with status %1"_qs.arg(m_tray.exitCode());
        return state + u"; "_qs + QString::fromUtf8(m_tray.readAllStandardError());
    }

    Window trayWindow() { return visibleWindows(WindowTrait::Class, u"^trayer$"_qs).value(0); }

    // The window's place on the screen.
    QRect geometry(Window window)
    {
        if (window == None)
            return {};
        XWindowAttributes attributes {};
        if (!XGetWindowAttributes(display, window, &attributes))
            return {};
        int x = 0;
        int y = 0;
        Window child = None;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        return {x, y, attributes.width, attributes.height};
    }

    void click(const QPoint &point)
    {
        run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                QStringLiteral("click"), QStringLiteral("1")});
    }

    void key(const QString &keys) { run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}); }
    void type(const QString &text)
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
    }

    // Clicks the tray icon and waits until the panel is the active window.
    Window openMenuPanel()
    {
        click(geometry(trayWindow()).center());
        Window panel = None;
        if (!waitUntil([&] { return (panel = visibleWindowNamed(u"^Verbatix Menu$"_qs)) != None; }))
            return None;
        return waitUntil([&] { return activeWindow() == panel; }) ? panel : None;
    }

    void saveScreenshot(const QString &state)
    {
        EXPECT_TRUE(saveForReview(settledScreenImage(display), u"menu-panels-desktop-"_qs + state));
    }

    // The panel's command rows, found by its dividers: the header and each
    // command are one row high, and only the dividers reach into the empty
    // left margin. Row 0 is the first command.
    QList<QPoint> commandRows(Window panel)
    {
        const QImage screen = settledScreenImage(display);
        const QRect area = geometry(panel);
        const int x = area.left() + 5;
        // Below the rounded corner.
        const int top = area.top() + 14;
        const QColor background = screen.pixelColor(x, top);
        const auto differs = [&](int y) {
            const QColor colour = screen.pixelColor(x, y);
            return std::abs(colour.red() - background.red()) + std::abs(colour.green() - background.green())
                + std::abs(colour.blue() - background.blue())
                > 12;
        };
        QList<int> dividers;
        for (int y = top; y < area.bottom() && dividers.size() < 2; ++y) {
            if (differs(y) && (dividers.isEmpty() || y > dividers.constLast() + 2))
                dividers << y;
        }
        if (dividers.size() < 2)
            return {};
        // Five commands while accessibility is on.
        const int row = (dividers[1] - dividers[0] - 1) / 5;
        QList<QPoint> rows;
        for (int index = 0; index < 5; ++index)
            rows << QPoint(area.center().x(), dividers[0] + 1 + index * row + row / 2);
        return rows;
    }

    // The status dot's colour: red while paused, green while running.
    bool statusDotIsRed(Window panel)
    {
        const QImage screen = settledScreenImage(display);
        const QRect area = geometry(panel);
        for (int y = area.top(); y < area.top() + 40; ++y) {
            for (int x = area.left() + 10; x < area.left() + 24; ++x) {
                const QColor colour = screen.pixelColor(x, y);
                if (std::abs(colour.red() - colour.green()) > 80)
                    return colour.red() > colour.green();
            }
        }
        ADD_FAILURE() << "no status dot";
        return false;
    }

    QString savedSnippets() const
    {
        QFile file(dataFolder() + u"/snippets.json"_qs);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    std::unique_ptr<TypingTarget> target;
    QProcess m_program;
    QProcess m_later;
    QProcess m_tray;
    ProgramFolders m_folders;
};

// The notice is override-redirect: it never takes the focus from the window
// typed in, typing goes on there, and clicks on it reach that window.
TEST_F(MenuPanelsEndToEndTest, TheNoticeNeverTakesTheFocusFromTheTarget)
{
    // The program follows the focus over the accessibility bus from its
    // start on; a focus it has not heard of yet guards typing, so the target
    // is focused again until it has.
    bool isExpanded = false;
    for (int attempt = 0; attempt < 4 && !isExpanded; ++attempt) {
        ASSERT_TRUE(target->setText(QStringLiteral("textField"), QString()));
        focusTarget();
        type(QStringLiteral(";sig "));
        isExpanded
            = waitUntil([&] { return target->text(QStringLiteral("textField")).startsWith(u"Best regards"_qs); }, 4s);
    }
    ASSERT_TRUE(isExpanded) << target->text(QStringLiteral("textField")).toStdString();
    const QString expanded = target->text(QStringLiteral("textField"));
    Window notice = None;
    ASSERT_TRUE(waitUntil([&] { return (notice = visibleWindowNamed(u"^Verbatix Notice$"_qs)) != None; }));
    saveScreenshot(u"notice"_qs);
    XWindowAttributes attributes {};
    ASSERT_TRUE(XGetWindowAttributes(display, notice, &attributes));
    EXPECT_TRUE(attributes.override_redirect) << "never managed, never focused";
    EXPECT_EQ(activeWindow(), target->windowId());
    EXPECT_EQ(xdotool({QStringLiteral("getactivewindow")}).trimmed().toULong(), target->windowId());

    type(QStringLiteral("ok"));
    EXPECT_TRUE(target->waitForText(QStringLiteral("textField"), expanded + u"ok"_qs)) << "typing goes on there";

    // No part of the notice takes the pointer: a click there reaches the
    // window below.
    int count = -1;
    int ordering = 0;
    XRectangle *input = XShapeGetRectangles(display, notice, ShapeInput, &count, &ordering);
    if (input)
        XFree(input);
    EXPECT_EQ(count, 0) << "an empty input shape";
    const QPoint centre = geometry(notice).center();
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowmove"), QStringLiteral("--sync"), QString::number(target->windowId()),
            QString::number(centre.x() - 100), QString::number(std::max(0, centre.y() - 60))});
    click(centre);
    EXPECT_EQ(activeWindow(), target->windowId());
}

// A click on the tray icon opens the panel by the icon (above it: trayer
// sits at the bottom); a snippet chosen there goes to the target.
TEST_F(MenuPanelsEndToEndTest, TheTrayIconOpensThePanelWhoseSnippetGoesToTheTarget)
{
    const Window panel = openMenuPanel();
    ASSERT_NE(panel, None) << QString::fromUtf8(m_program.readAll()).toStdString();
    const QRect icon = geometry(trayWindow());
    const QRect shown = geometry(panel);
    EXPECT_LE(shown.bottom(), icon.top()) << "above the low icon";
    EXPECT_GE(shown.right(), icon.left() - shown.width()) << "by the icon";
    saveScreenshot(u"menu"_qs);

    // One pick, inserted, on a busy machine too.
    key(QStringLiteral("Return"));
    EXPECT_TRUE(target->waitForText(QStringLiteral("textField"), QStringLiteral("Best regards")))
        << target->text(QStringLiteral("textField")).toStdString();
    EXPECT_EQ(activeWindow(), target->windowId());

    ASSERT_NE(openMenuPanel(), None) << QString::fromUtf8(m_program.readAll()).toStdString();
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == target->windowId(); })) << "Escape gives the focus back";
}

// Pause and Resume keep the panel open and show their new state there;
// Search Snippets opened from it returns the pick to the target, not to the
// panel.
TEST_F(MenuPanelsEndToEndTest, CommandsKeepThePanelOpenAndSearchReturnsToTheTarget)
{
    const Window panel = openMenuPanel();
    ASSERT_NE(panel, None) << QString::fromUtf8(m_program.readAll()).toStdString();
    const QList<QPoint> rows = commandRows(panel);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_FALSE(statusDotIsRed(panel));

    click(rows[0]);
    EXPECT_TRUE(waitUntil([&] { return statusDotIsRed(panel); })) << "paused";
    // Must not happen: watched for a while.
    EXPECT_FALSE(waitUntil([&] { return visibleWindowNamed(u"^Verbatix Menu$"_qs) == None; }, 2s)) << "still open";
    EXPECT_EQ(activeWindow(), panel);
    saveScreenshot(u"menu-paused"_qs);
    click(rows[0]);
    EXPECT_TRUE(waitUntil([&] { return !statusDotIsRed(panel); })) << "running again";
    EXPECT_NE(visibleWindowNamed(u"^Verbatix Menu$"_qs), Window(None));

    // Search Snippets: the fourth command.
    click(rows[3]);
    Window search = None;
    ASSERT_TRUE(waitUntil([&] { return (search = visibleWindowNamed(u"^Quick Search$"_qs)) != None; }));
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == search; }));
    type(QStringLiteral("sig"));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(target->waitForText(QStringLiteral("textField"), QStringLiteral("Best regards")))
        << target->text(QStringLiteral("textField")).toStdString();
    EXPECT_EQ(activeWindow(), target->windowId());
}

// Preferences chosen in the panel while the main window is closed opens
// alone: no main window comes back in front of it.
TEST_F(MenuPanelsEndToEndTest, PreferencesFromThePanelOpensWithoutTheMainWindow)
{
    const Window main = visibleWindowNamed(u"^Verbatix$"_qs);
    ASSERT_NE(main, Window(None));
    askToClose(display, main);
    ASSERT_TRUE(waitUntil([&] { return visibleWindowNamed(u"^Verbatix$"_qs) == None; }));
    focusTarget();

    const Window panel = openMenuPanel();
    ASSERT_NE(panel, None);
    const QRect area = geometry(panel);
    // "Preferences..." is the application column's second row, above the
    // divider and Quit, the last row.
    const QList<QPoint> rows = commandRows(panel);
    ASSERT_EQ(rows.size(), 5);
    const int row = rows[1].y() - rows[0].y();
    click(QPoint(area.center().x(), area.bottom() - row - 9 - row / 2));
    Window preferences = None;
    ASSERT_TRUE(waitUntil([&] { return (preferences = visibleWindowNamed(u"^Preferences$"_qs)) != None; }));
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == preferences; }));
    saveScreenshot(u"preferences-alone"_qs);
    // Must not happen: watched for a while.
    EXPECT_FALSE(waitUntil([&] { return visibleWindowNamed(u"^Verbatix$"_qs) != None; }, 2s))
        << "the main window stays closed";
    EXPECT_EQ(activeWindow(), preferences);
}

// A link's Quick Create saves nothing on Return, only by its button; the
// focus then goes back to the target.
TEST_F(MenuPanelsEndToEndTest, ALinksQuickCreateSavesOnlyByItsButton)
{
    startProgram(m_later, {u"verbatix://new-snippet?abbr=;qc&label=Quick&content=Made%20by%20a%20link"_qs});
    ASSERT_TRUE(m_later.waitForFinished(20000));
    Window panel = None;
    ASSERT_TRUE(waitUntil([&] { return (panel = visibleWindowNamed(u"^Quick Create$"_qs)) != None; }));
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == panel; }));
    saveScreenshot(u"quick-create"_qs);
    key(QStringLiteral("Return"));
    // Must not happen: watched for a while.
    EXPECT_FALSE(waitUntil(
        [&] { return visibleWindowNamed(u"^Quick Create$"_qs) == None || savedSnippets().contains(u";qc"_qs); }, 2s))
        << "Return saved nothing";

    // "Save Snippet" stands at the footer's right end.
    const QRect area = geometry(panel);
    click(QPoint(area.right() - 16 - 30, area.bottom() - 24));
    EXPECT_TRUE(waitUntil([&] { return visibleWindowNamed(u"^Quick Create$"_qs) == None; }));
    EXPECT_TRUE(waitUntil([&] { return savedSnippets().contains(u";qc"_qs); }, 20s));
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == target->windowId(); }));
}

} // namespace
