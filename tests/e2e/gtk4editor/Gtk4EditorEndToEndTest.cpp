#include "e2e/typingmatrix/Gtk4Editor.h"
#include "e2e/typingmatrix/TypingMatrix.h"

#include "app/ApplicationServices.h"
#include "expansion/AccessibilityService.h"
#include "platform/Workspace.h"
#include "testsupport/DesktopSession.h"
#include "testsupport/EventLoopWait.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

private:
    QTemporaryDir m_profile;
    QProcess m_process;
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

// GTK 4.8 announces no focus when a window opens, and its windows cannot be
// asked for their focused element: the field the editor opens with is found
// all the same, and the first abbreviation typed into it, without a click,
// expands.
TEST(Gtk4EditorEndToEndTest, TheFirstAbbreviationTypedIntoAJustOpenedEditorExpands)
{
    Rig rig;
    if (!rig.skipReason().isEmpty())
        GTEST_SKIP() << rig.skipReason().toStdString();
    ASSERT_TRUE(rig.failure().isEmpty()) << rig.failure().toStdString();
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

// Typed into the moment its window is active, as a person who starts typing
// as soon as the window shows, while GTK 4.8 may still be publishing the
// field: the abbreviation waits for the field and expands, in at least 29
// runs of 30.
TEST(Gtk4EditorEndToEndTest, AnAbbreviationTypedAsSoonAsTheEditorIsActiveExpands)
{
    Rig rig;
    if (!rig.skipReason().isEmpty())
        GTEST_SKIP() << rig.skipReason().toStdString();
    ASSERT_TRUE(rig.failure().isEmpty()) << rig.failure().toStdString();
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
