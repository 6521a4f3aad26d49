#include "DesktopTest.h"
#include "FocusedField.h"
#include "expansion/DetectorStack.h"

#include "expansion/AccessibilityService.h"
#include "expansion/KeyboardMonitor.h"
#include "platform/fake/FakeWorkspace.h"
#include "platform/linux/AtspiAccessibilityProvider.h"
#include "platform/linux/X11InputRecording.h"
#include "platform/linux/X11KeyEventTap.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/SnippetFixtures.h"
#include "testsupport/TypingTarget.h"

#include <QSignalSpy>

namespace {

// Typing with xdotool on the test desktop, through the real keyboard tap,
// keyboard monitor and AT-SPI, into the detector. The workspace stands in
// for the window manager and names the frontmost application's process.
class AbbreviationDetectorEndToEndTest : public DesktopTestOn<IsolatedDataTest>
{
protected:
    void SetUp() override
    {
        DesktopTestOn::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        run(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
        provider = std::make_unique<AtspiAccessibilityProvider>();
        QSignalSpy answered(provider.get(), &AccessibilityProvider::trustMayHaveChanged);
        provider->requestTrust();
        ASSERT_TRUE(waitUntil([&] { return !answered.isEmpty() && provider->isTrusted(); }));
        accessibility = std::make_unique<AccessibilityService>(*provider);
        Snippet signature = SnippetFixtures::snippet(QStringLiteral(";sig"));
        signature.triggerMode = TriggerMode::Immediate;
        stack = std::make_unique<DetectorStack>(*accessibility, workspace, QList<Snippet> {signature});
        ASSERT_TRUE(stack->loaded);
        monitor = std::make_unique<KeyboardMonitor>(*accessibility, [] { return X11KeyEventTap::create(X11InputRecording::create()); });
        monitor->setOnKeyPress([this](const QString &text) { stack->detector->handleTypedText(text); });
        monitor->setOnSpecialKey([this](KeyboardMonitor::SpecialKey key) {
            // The tests' mark after their typing, kept from the detector.
            if (key == KeyboardMonitor::SpecialKey::arrowDown) {
                ++marks;
                return;
            }
            stack->detector->handleSpecialKey(key);
        });
        monitor->startMonitoring();
        ASSERT_TRUE(monitor->isMonitoring());
        target = std::make_unique<TypingTarget>(session);
        ASSERT_TRUE(target->startFailure().isEmpty()) << target->startFailure().toStdString();
        workspace.activate(
            RunningApplication {QStringLiteral("typing"), QStringLiteral("Typing"), target->processId()});
        ASSERT_TRUE(waitUntil([&] { return provider->isRegisteredProcess(target->processId()); }));
    }

    void TearDown() override
    {
        if (xterm.state() != QProcess::NotRunning) {
            xterm.kill();
            xterm.waitForFinished();
        }
        monitor.reset();
        target.reset();
        stack.reset();
        DesktopTestOn::TearDown();
    }

    // Types the abbreviation, then Down as a mark: once the mark has come,
    // the detector has seen every key before it and reported what it found.
    QStringList typeSignature()
    {
        const int marksBefore = marks;
        run(QStringLiteral("xdotool"),
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral(";sig")});
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Down")});
        EXPECT_TRUE(waitUntil([&] { return marks > marksBefore; })) << "the mark never came";
        return stack->lines;
    }

    FakeWorkspace workspace;
    std::unique_ptr<AtspiAccessibilityProvider> provider;
    std::unique_ptr<AccessibilityService> accessibility;
    std::unique_ptr<DetectorStack> stack;
    std::unique_ptr<KeyboardMonitor> monitor;
    std::unique_ptr<TypingTarget> target;
    QProcess xterm;
    int marks = 0;
};

TEST_F(AbbreviationDetectorEndToEndTest, AnAbbreviationTypedIntoATextFieldIsDetectedOnce)
{
    ASSERT_TRUE(focusField(*provider, *target, QStringLiteral("textField"), false));

    EXPECT_EQ(typeSignature(), QStringList {QStringLiteral(";sig: ;sig")});
    EXPECT_TRUE(target->waitForText(QStringLiteral("textField"), QStringLiteral(";sig")));
}

TEST_F(AbbreviationDetectorEndToEndTest, NothingIsDetectedInAPasswordField)
{
    ASSERT_TRUE(focusField(*provider, *target, QStringLiteral("passwordField"), true));

    EXPECT_TRUE(typeSignature().isEmpty());
    EXPECT_TRUE(target->waitForText(QStringLiteral("passwordField"), QStringLiteral(";sig")));
    EXPECT_TRUE(stack->detector->typedBuffer().isEmpty());
}

// xterm takes no part in accessibility: it counts as an ordinary field,
// whatever focus the bus reported last.
TEST_F(AbbreviationDetectorEndToEndTest, AnAbbreviationTypedIntoATerminalIsDetected)
{
    ASSERT_TRUE(focusField(*provider, *target, QStringLiteral("passwordField"), true));
    xterm.setProcessEnvironment(session.environment());
    xterm.start(QStringLiteral("xterm"),
        {QStringLiteral("-class"), QStringLiteral("VerbatixTestTerm"), QStringLiteral("-e"), QStringLiteral("cat")});
    ASSERT_TRUE(xterm.waitForStarted());
    onWindowOfClass(QStringLiteral("VerbatixTestTerm"), QStringLiteral("windowfocus"));
    workspace.activate(RunningApplication {QStringLiteral("xterm"), QStringLiteral("XTerm"), xterm.processId()});
    ASSERT_FALSE(provider->isRegisteredProcess(xterm.processId()));

    EXPECT_EQ(typeSignature(), QStringList {QStringLiteral(";sig: ;sig")});
}

} // namespace
