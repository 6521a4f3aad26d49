#include "e2e/typingmatrix/Gtk4Editor.h"
#include "e2e/typingmatrix/TypingMatrix.h"

#include "app/ApplicationServices.h"
#include "expansion/AccessibilityService.h"
#include "platform/Workspace.h"
#include "platform/linux/AtspiActivatedWindowLook.h"
#include "platform/linux/AtspiApplicationRegistry.h"
#include "testsupport/DesktopSession.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/MissingPackage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <signal.h>

// AT-SPI's headers last: GLib names a struct member as Qt's keyword.
#include "e2e/AtspiActiveWindow.h"

namespace {

using namespace std::chrono_literals;
using namespace TypingMatrix;

const QString signature = QStringLiteral("Best regards, Sam");

// GNOME Text Editor in a fresh profile (no draft or session of an earlier
// run comes back), opened with one new window; ended with the object.
class OpenedEditor
{
public:
    OpenedEditor() { startGtk4Editor(m_process, m_profile, DesktopSession::shared().environment()); }
    ~OpenedEditor()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    OpenedEditor(const OpenedEditor &) = delete;
    OpenedEditor &operator=(const OpenedEditor &) = delete;

    // Whether it started and its window became the active one. On a busy
    // desktop a fresh profile takes the editor ten seconds and more to show.
    bool isActiveIn(ApplicationServices &services)
    {
        if (!m_process.waitForStarted())
            return false;
        return waitUntil(
            [&] {
                const std::optional<RunningApplication> &frontmost = services.workspace().frontmostApplication();
                return frontmost && frontmost->processId == m_process.processId();
            },
            60s);
    }
    qint64 processId() const { return m_process.processId(); }

private:
    QTemporaryDir m_profile;
    QProcess m_process;
};

// Stops the process most of the time and lets it run in short bursts, as a
// just-started application on a busy desktop answers: late, for most of a
// second at a time. Its own thread keeps the rhythm whatever the main
// thread waits for; the process runs on once it ends.
class AnswersInBursts
{
public:
    explicit AnswersInBursts(qint64 processId)
        : m_thread([this, processId] {
            while (!m_ending) {
                ::kill(pid_t(processId), SIGSTOP);
                std::this_thread::sleep_for(300ms);
                ::kill(pid_t(processId), SIGCONT);
                std::this_thread::sleep_for(20ms);
            }
        })
    { }
    ~AnswersInBursts()
    {
        m_ending = true;
        m_thread.join();
    }
    AnswersInBursts(const AnswersInBursts &) = delete;
    AnswersInBursts &operator=(const AnswersInBursts &) = delete;

private:
    std::atomic<bool> m_ending = false;
    std::thread m_thread;
};

// The editor's whole text, through the clipboard; empty when the copy does
// not come.
QString editorText(Typist &typist, const QString &expected)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    typist.press(QStringLiteral("ctrl+a"));
    typist.press(QStringLiteral("ctrl+c"));
    waitUntil([&] { return clipboard->text() == expected; }, 5s);
    return clipboard->text();
}

// The desktop of the typing matrix's rig, running for each test.
class Gtk4EditorEndToEndTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!rig.skipReason().isEmpty())
            SKIP_FOR_MISSING_PACKAGE() << rig.skipReason().toStdString();
        ASSERT_TRUE(rig.failure().isEmpty()) << rig.failure().toStdString();
    }

    Rig rig;
};

// GTK 4.8 announces no focus when a window opens, and its windows cannot be
// asked for their focused element: the field the editor opens with is found
// all the same, and the first abbreviation typed into it, without a click,
// expands.
TEST_F(Gtk4EditorEndToEndTest, TheFirstAbbreviationTypedIntoAJustOpenedEditorExpands)
{
    ApplicationServices &services = rig.services();
    OpenedEditor editor;
    ASSERT_TRUE(editor.isActiveIn(services)) << "gnome-text-editor did not open (scripts/install-deps installs it)";
    // Nothing but the editor opening: no click, no key.
    ASSERT_TRUE(waitUntil(
        [&] {
            const AccessibilityService::TypingFocus focus = services.accessibility().typingFocus(services.workspace());
            return focus.kind == AccessibilityService::TypingFocus::Kind::Field && focus.element;
        },
        10s));

    const qint64 uses = useCount(services, QStringLiteral(";sig"));
    rig.typist().type(QStringLiteral(";sig"), 60ms);
    ASSERT_TRUE(waitForUse(services, QStringLiteral(";sig"), uses));
    EXPECT_EQ(editorText(rig.typist(), signature), signature);
}

// An editor that answers only in short bursts, the rest of the time busy,
// still has its field found, with the role it tells: the answers that come
// late are used, and the way down to the field is taken by the indexes the
// editor answers to.
TEST_F(Gtk4EditorEndToEndTest, TheFieldOfAnEditorThatAnswersInBurstsIsFound)
{
    ApplicationServices &services = rig.services();
    OpenedEditor editor;
    ASSERT_TRUE(editor.isActiveIn(services)) << "gnome-text-editor did not open (scripts/install-deps installs it)";
    ASSERT_TRUE(
        waitUntil([&] { return services.accessibility().typingFocus(services.workspace()).element.has_value(); }, 30s))
        << "the editor's field is not found even when it answers at once";
    AtspiAccessible *window = activeWindowOf(editor.processId());
    ASSERT_TRUE(window) << "the editor's window is not on the bus";
    const auto releaseWindow = qScopeGuard([&] { g_object_unref(window); });
    AtspiApplicationRegistry registry;
    registry.startTracking();
    ASSERT_TRUE(waitUntil([&] { return registry.bus().has_value(); })) << "the accessibility bus was not reached";

    std::optional<AccessibleElement> found;
    AtspiActivatedWindowLook look([&](const AccessibleElement &element) { found = element; });
    bool hasEnded = false;
    QObject::connect(&look, &AtspiActivatedWindowLook::ended, [&] { hasEnded = true; });
    {
        const AnswersInBursts bursts(editor.processId());
        look.start(window, editor.processId(), registry.bus());
        // The look gives up by itself after its own limit.
        ASSERT_TRUE(waitUntil([&] { return hasEnded; }, 60s));
    }
    ASSERT_TRUE(found) << "the look gave up";
    EXPECT_EQ(found->role(), QStringLiteral("text"));
    EXPECT_EQ(found->processId(), editor.processId());
}

// Typed into the moment its window is active, as a person who starts typing
// as soon as the window shows, while GTK 4.8 may still be publishing the
// field: the abbreviation waits for the field and expands, in at least 29
// runs of 30.
TEST_F(Gtk4EditorEndToEndTest, AnAbbreviationTypedAsSoonAsTheEditorIsActiveExpands)
{
    ApplicationServices &services = rig.services();
    constexpr int runs = 30;
    int expanded = 0;
    QStringList misses;
    for (int run = 0; run < runs; ++run) {
        OpenedEditor editor;
        ASSERT_TRUE(editor.isActiveIn(services)) << "run " << run;
        const qint64 uses = useCount(services, QStringLiteral(";sig"));
        rig.typist().type(QStringLiteral(";sig"), 60ms);
        const bool used = waitForUse(services, QStringLiteral(";sig"), uses);
        const QString text = editorText(rig.typist(), signature);
        if (used && text == signature)
            ++expanded;
        else
            misses << QStringLiteral("run %1: \"%2\"").arg(run).arg(text);
    }
    RecordProperty("expanded", expanded);
    EXPECT_GE(expanded, runs - 1) << misses.join(QStringLiteral("; ")).toStdString();
}

} // namespace
