#include "../DesktopTest.h"
#include "../FocusedField.h"
#include "../StoppedAccessibilityBus.h"

#include "platform/linux/AtspiAccessibilityProvider.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/TypingTarget.h"

#include <QSignalSpy>

namespace {

using AtspiListeningEndToEndTest = DesktopTest;

// Reaching the accessibility bus and registering for its events wait for the
// bus; a bus that does not answer (stopped here; busy on a loaded desktop)
// does not hold the main thread when the trust is first seen, and focus
// changes are heard once it answers.
TEST_F(AtspiListeningEndToEndTest, StartingToListenDoesNotWaitForTheBus)
{
    AtspiAccessibilityProvider provider;
    QSignalSpy answered(&provider, &AccessibilityProvider::trustMayHaveChanged);
    provider.requestTrust();
    ASSERT_TRUE(waitUntil([&] { return !answered.isEmpty(); })) << "accessibility did not turn on";
    const qint64 daemon = accessibilityBusDaemon();
    ASSERT_GT(daemon, 0) << "the accessibility bus's daemon is unknown";

    bool isTrusted = false;
    EXPECT_TRUE(returnsWhileStopped(daemon, [&] { isTrusted = provider.isTrusted(); }))
        << "starting to listen waited until the bus went on";
    EXPECT_TRUE(isTrusted);
    // Started on a bus that answers, so that it joins it in time.
    TypingTarget target(session);
    ASSERT_TRUE(target.startFailure().isEmpty()) << target.startFailure().toStdString();
    const std::optional<AccessibleElement> editor = focusField(provider, target, QStringLiteral("editor"), false);
    ASSERT_TRUE(editor) << "the focus is followed once the bus answers";
    EXPECT_EQ(editor->processId(), target.processId());
}

} // namespace
