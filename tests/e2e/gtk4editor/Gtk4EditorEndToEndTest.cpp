#include "e2e/typingmatrix/TypingMatrix.h"

#include "app/ApplicationServices.h"
#include "expansion/AccessibilityService.h"
#include "platform/Workspace.h"
#include "testsupport/DesktopSession.h"
#include "testsupport/EventLoopWait.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using namespace TypingMatrix;

// GTK 4.8 announces no focus when a window opens, and its windows cannot be
// asked for their focused element: the field the editor opens with is found
// all the same, and the first abbreviation typed into it, without a click,
// expands.
TEST(Gtk4EditorEndToEndTest, TheFirstAbbreviationTypedIntoAJustOpenedEditorExpands)
{
    Rig rig;
    if (!rig.failure().isEmpty())
        GTEST_SKIP() << rig.failure().toStdString();
    ApplicationServices &services = rig.services();

    // A fresh profile: no draft or session of an earlier run comes back.
    QTemporaryDir profile;
    QProcessEnvironment environment = DesktopSession::shared().environment();
    for (const char *folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(folder), profile.filePath(QString::fromLatin1(folder)));
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    QProcess editor;
    editor.setProcessEnvironment(environment);
    editor.start(QStringLiteral("gnome-text-editor"), {QStringLiteral("--standalone"), QStringLiteral("--new-window")});
    ASSERT_TRUE(editor.waitForStarted()) << "gnome-text-editor did not start (scripts/install-deps installs it)";
    const auto closeEditor = qScopeGuard([&] {
        editor.kill();
        editor.waitForFinished();
    });
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::optional<RunningApplication> &frontmost = services.workspace().frontmostApplication();
            return frontmost && frontmost->processId == editor.processId();
        },
        20s));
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
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    rig.typist().press(QStringLiteral("ctrl+a"));
    rig.typist().press(QStringLiteral("ctrl+c"));
    EXPECT_TRUE(waitUntil([&] { return clipboard->text() == u"Best regards, Sam"; }, 5s))
        << clipboard->text().toStdString();
}

} // namespace
