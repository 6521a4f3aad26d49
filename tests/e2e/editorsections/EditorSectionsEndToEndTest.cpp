#include "storage/PersistenceService.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/SnippetFixtures.h"

#include <QCoreApplication>
#include <QImage>

// Xlib's macros clash with Qt's names: the desktop fixture, which brings
// X11, comes last.
#include "HostProgram.h"
#include "OpenboxTest.h"
#include "ScreenCapture.h"
#include "platform/linux/X11Workspace.h"

namespace {

// Super+Alt+K: key code 40 with the Command and Option bits.
const SnippetHotkey superAltK {40, 0x100000 | 0x80000};

// The options section in a host program, driven with the mouse and the
// keyboard on an openbox desktop beside a running xterm.
class EditorSectionsEndToEndTest : public OpenboxTestOn<IsolatedDataTest>
{
protected:
    void SetUp() override
    {
        OpenboxTestOn::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        run(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
        Snippet edited = SnippetFixtures::snippet(u";edited"_qs, u"Edited"_qs);
        Snippet holder = SnippetFixtures::snippet(u";holder"_qs, u"Holder"_qs);
        holder.label = u"Holder"_qs;
        holder.hotkey = superAltK;
        PersistenceService files;
        ASSERT_FALSE(files.saveSnippets({edited, holder}));

        xterm.setProcessEnvironment(session.environment());
        xterm.start(QStringLiteral("xterm"), {QStringLiteral("-e"), QStringLiteral("cat")});
        ASSERT_TRUE(xterm.waitForStarted());
        workspace = X11Workspace::create();
        ASSERT_TRUE(workspace);
        activateXterm();
        ASSERT_TRUE(waitUntil([&] {
            const auto &front = workspace->frontmostApplication();
            return front && front->processId == xterm.processId();
        }));
        xtermId = workspace->frontmostApplication()->bundleId;

        QProcessEnvironment environment = session.environment();
        environment.insert(QStringLiteral("VERBATIX_DATA_DIR"), dataFolder());
        environment.insert(QStringLiteral("VERBATIX_EDITED_SNIPPET"), QStringLiteral(";edited"));
        program = std::make_unique<HostProgram>(QStringLiteral(VERBATIX_EDITOR_SECTIONS_HOST), environment);
        ASSERT_EQ(program->take(QStringLiteral("ready"), std::chrono::seconds(60)), u"ready 1"_qs)
            << program->reports().join(u" | ").toStdString();
    }

    void TearDown() override
    {
        program.reset();
        if (xterm.state() != QProcess::NotRunning) {
            xterm.kill();
            xterm.waitForFinished();
        }
        workspace.reset();
        OpenboxTestOn::TearDown();
    }

    void activateXterm() { onWindowOfClass(QStringLiteral("XTerm"), QStringLiteral("windowactivate")); }

    void key(const QString &keys) { run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}); }

    // Clicks the centre of the control the host names, once it is shown.
    bool click(const QString &command, const QString &what)
    {
        QString at;
        const bool shown = waitUntil([&] {
            program->send(command.toUtf8());
            at = program->take(QStringLiteral("at ") + what + u' ');
            return !at.isEmpty() && !at.endsWith(u" none"_qs);
        });
        if (!shown)
            return false;
        run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--sync"), at.section(u' ', 2, 2), at.section(u' ', 3, 3),
                QStringLiteral("click"), QStringLiteral("1")});
        return true;
    }

    bool clickNamed(const QString &name) { return click(QStringLiteral("where ") + name, name); }

    QString reports() const { return program->reports().join(u" | "); }

    void saveScreenshot(const QString &state)
    {
        EXPECT_TRUE(saveForReview(screenImage(display), u"editor-sections-desktop-"_qs + state));
    }

    QProcess xterm;
    std::unique_ptr<X11Workspace> workspace;
    QString xtermId;
    std::unique_ptr<HostProgram> program;
};

TEST_F(EditorSectionsEndToEndTest, RecordsAShortcutAnotherSnippetHoldsWithoutFiringIt)
{
    // The other snippet's shortcut is grabbed: pressed over xterm, it fires.
    key(QStringLiteral("super+alt+k"));
    ASSERT_EQ(program->take(QStringLiteral("fired")), u"fired ;holder"_qs) << reports().toStdString();

    ASSERT_TRUE(clickNamed(QStringLiteral("hotkey-recorder-field")));
    ASSERT_EQ(program->take(QStringLiteral("recording")), u"recording 1"_qs) << reports().toStdString();
    saveScreenshot(u"recording"_qs);
    key(QStringLiteral("super+alt+k"));
    EXPECT_EQ(program->take(QStringLiteral("hotkey Super")), u"hotkey Super+Alt+K"_qs) << reports().toStdString();
    EXPECT_EQ(program->take(QStringLiteral("recording")), u"recording 0"_qs);
    EXPECT_TRUE(program->take(QStringLiteral("fired"), std::chrono::seconds(1)).isEmpty())
        << "the recorder took the shortcut, nothing expanded";
    saveScreenshot(u"clash"_qs);

    ASSERT_TRUE(clickNamed(QStringLiteral("hotkey-recorder-field")));
    ASSERT_EQ(program->take(QStringLiteral("recording")), u"recording 1"_qs);
    activateXterm();
    EXPECT_EQ(program->take(QStringLiteral("recording")), u"recording 0"_qs)
        << "another application coming forward ends the recording";
}

TEST_F(EditorSectionsEndToEndTest, PicksTheRunningXtermForTheFilterByMouseAndKeyboard)
{
    ASSERT_TRUE(clickNamed(QStringLiteral("snippet-app-filter-picker")));
    // Sent before the pop-up holds the keyboard, the keys would go to xterm.
    ASSERT_TRUE(waitUntil([&] {
        program->send("where snippet-app-filter-list");
        const QString at = program->take(QStringLiteral("at snippet-app-filter-list"));
        return !at.isEmpty() && !at.endsWith(u" none"_qs);
    })) << reports().toStdString();
    key(QStringLiteral("Down"));
    key(QStringLiteral("Return"));
    ASSERT_EQ(program->take(QStringLiteral("filter whitelist")), u"filter whitelist"_qs) << reports().toStdString();

    ASSERT_TRUE(clickNamed(QStringLiteral("app-filter-add-button")));
    ASSERT_FALSE(program->take(QStringLiteral("picker")).isEmpty()) << reports().toStdString();
    ASSERT_FALSE(program->take(QStringLiteral("scanned")).isEmpty());
    run(QStringLiteral("xdotool"),
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("xte")});
    QString rows;
    EXPECT_TRUE(waitUntil([&] {
        program->send("rows");
        rows = program->take(QStringLiteral("rows"));
        const QStringList ids = rows.section(u' ', 1).split(u',', Qt::SkipEmptyParts);
        return !ids.isEmpty() && std::all_of(ids.begin(), ids.end(), [](const QString &id) {
            return id.contains(u"xte"_qs, Qt::CaseInsensitive);
        });
    })) << "the search narrows the list: "
        << rows.toStdString();
    ASSERT_TRUE(click(QStringLiteral("row ") + xtermId, QStringLiteral("row"))) << reports().toStdString();
    EXPECT_EQ(program->take(QStringLiteral("filter whitelist ") + xtermId), u"filter whitelist "_qs + xtermId)
        << "the filter holds xterm by the id the workspace gives its windows; " << reports().toStdString();
    saveScreenshot(u"picker"_qs);
    ASSERT_TRUE(clickNamed(QStringLiteral("app-picker-done-button")));
    EXPECT_TRUE(waitUntil([&] {
        program->send("where app-picker-list");
        return program->take(QStringLiteral("at app-picker-list")) == u"at app-picker-list none"_qs;
    }));
    saveScreenshot(u"filter"_qs);
}

} // namespace
