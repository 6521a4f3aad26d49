#include "DesktopTest.h"
#include "FocusedField.h"
#include "StoppedAccessibilityBus.h"
#include "testsupport/TypingTarget.h"

#include "expansion/AccessibilityService.h"
#include "platform/linux/AtspiAccessibilityProvider.h"
#include "platform/linux/AtspiApplicationRegistry.h"
#include "testsupport/EventLoopWait.h"

#include <QDBusConnection>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>

#include <QCoro/QCoroTask>

#include <functional>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// AT-SPI's headers last: GLib names a struct member as Qt's keyword.
#include "e2e/AtspiActiveWindow.h"
#include "platform/linux/AtspiElements.h"
#include "platform/linux/AtspiFocusWalk.h"
#include "platform/linux/AtspiListening.h"

namespace {

// The name of the provider's connection to the accessibility bus.
const QString registryConnection = QStringLiteral("com.verbatix.Verbatix.accessibility");

class AccessibilityEndToEndTest : public DesktopTest
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        provider = std::make_unique<AtspiAccessibilityProvider>();
        // Waits for the answer too, so that it does not arrive in a test.
        QSignalSpy answered(provider.get(), &AccessibilityProvider::trustMayHaveChanged);
        provider->requestTrust();
        ASSERT_TRUE(waitUntil([&] { return !answered.isEmpty() && provider->isTrusted(); }))
            << "accessibility did not turn on";
        service = std::make_unique<AccessibilityService>(*provider);
        target = std::make_unique<TypingTarget>(session);
        ASSERT_TRUE(target->startFailure().isEmpty()) << target->startFailure().toStdString();
    }

    std::optional<AccessibleElement> focus(const QString &field, bool isPassword)
    {
        return focusField(*provider, *target, field, isPassword);
    }

    // Starts zenity's entry dialog, which GTK serves over a connection of its
    // own, gives it the focus and waits until its entry is found.
    bool startZenityEntry(QProcess &zenity)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("zenity")).isEmpty()) {
            ADD_FAILURE() << "zenity is not installed (scripts/install-deps installs it)";
            return false;
        }
        zenity.setProcessEnvironment(session.environment());
        zenity.start(QStringLiteral("zenity"), {QStringLiteral("--entry"), QStringLiteral("--text=Name")});
        onWindowOfClass(QStringLiteral("zenity"), QStringLiteral("windowfocus"));
        return waitUntil([&] { return provider->lookUpFocusedElement(zenity.processId()).element.has_value(); });
    }

    std::unique_ptr<AtspiAccessibilityProvider> provider;
    std::unique_ptr<AccessibilityService> service;
    std::unique_ptr<TypingTarget> target;
};

TEST_F(AccessibilityEndToEndTest, FocusMovesBetweenTheFieldsAreSeen)
{
    const std::optional<AccessibleElement> text = focus(QStringLiteral("textField"), false);
    const std::optional<AccessibleElement> password = focus(QStringLiteral("passwordField"), true);
    const std::optional<AccessibleElement> editor = focus(QStringLiteral("editor"), false);
    ASSERT_TRUE(text && password && editor);

    EXPECT_EQ(service->focusedElement(), editor);
    EXPECT_NE(text, editor);
    EXPECT_EQ(text->role(), QStringLiteral("text"));
    EXPECT_FALSE(AccessibilityService::isSecureTextField(text));
    EXPECT_TRUE(AccessibilityService::isSecureTextField(password));

    const std::optional<AccessibleElement> textAgain = focus(QStringLiteral("textField"), false);
    EXPECT_EQ(textAgain, text) << "the same field is the same element";
}

TEST_F(AccessibilityEndToEndTest, TheFieldFocusedBeforeTrackingStartsIsKnownAtOnce)
{
    ASSERT_TRUE(focus(QStringLiteral("textField"), false));
    service.reset();
    provider = std::make_unique<AtspiAccessibilityProvider>();
    ASSERT_FALSE(provider->focusedElement());

    ASSERT_TRUE(provider->isTrusted());

    const std::optional<AccessibleElement> &known = provider->focusedElement();
    ASSERT_TRUE(known) << "the focused field is looked up when the trust is first seen";
    EXPECT_EQ(known->role(), QStringLiteral("text"));
    EXPECT_EQ(known->processId(), target->processId());
}

TEST_F(AccessibilityEndToEndTest, AnApplicationThatQuitsLeavesTheRegistryAndTheFocus)
{
    ASSERT_TRUE(focus(QStringLiteral("textField"), false));
    const qint64 targetProcess = target->processId();
    ASSERT_TRUE(waitUntil([&] { return provider->isRegisteredProcess(targetProcess); }))
        << "the registry's list holds the target";

    target.reset();

    EXPECT_TRUE(waitUntil([&] { return !provider->isRegisteredProcess(targetProcess); }));
    EXPECT_TRUE(waitUntil([&] { return !provider->focusedElement(); })) << "the quit application's field is dropped";
}

TEST_F(AccessibilityEndToEndTest, APasswordFieldIsSecureAndItsTextIsNeverRead)
{
    ASSERT_TRUE(target->setText(QStringLiteral("passwordField"), QStringLiteral("hunter2")));
    const std::optional<AccessibleElement> password = focus(QStringLiteral("passwordField"), true);
    ASSERT_TRUE(password);
    ASSERT_TRUE(target->command(QStringLiteral("select passwordField 0 7")));

    EXPECT_TRUE(AccessibilityService::isSecureTextField(service->focusedElement()));
    EXPECT_EQ(QCoro::waitFor(service->selectedText(std::nullopt)), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(provider->selectedText(*password)), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(provider->selectedRange(*password)), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(provider->caretOffset(*password)), std::nullopt);
}

TEST_F(AccessibilityEndToEndTest, TheEditorsSelectionIsReadBack)
{
    ASSERT_TRUE(target->setText(QStringLiteral("editor"), QStringLiteral("hello wide world")));
    const std::optional<AccessibleElement> editor = focus(QStringLiteral("editor"), false);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(target->command(QStringLiteral("select editor 6 10")));

    EXPECT_EQ(QCoro::waitFor(service->selectedText(std::nullopt)), QStringLiteral("wide"));
    EXPECT_EQ(QCoro::waitFor(provider->selectedRange(*editor)), (AccessibilityProvider::TextRange {6, 10}));
    EXPECT_EQ(QCoro::waitFor(provider->caretOffset(*editor)), 10);

    ASSERT_TRUE(target->command(QStringLiteral("select editor 3 3")));
    EXPECT_EQ(QCoro::waitFor(service->selectedText(std::nullopt)), QString()) << "nothing selected is an empty text";
    EXPECT_EQ(QCoro::waitFor(provider->selectedRange(*editor)), (AccessibilityProvider::TextRange {3, 3}));
}

TEST_F(AccessibilityEndToEndTest, TheSessionsAccessibilitySwitchIsHeardAndRequestTurnsItOn)
{
    QSignalSpy changes(provider.get(), &AccessibilityProvider::trustMayHaveChanged);
    setAccessibility(false);
    EXPECT_TRUE(waitUntil([&] { return !changes.isEmpty(); })) << "the switch-off was not announced";
    EXPECT_FALSE(provider->isTrusted());
    EXPECT_FALSE(provider->focusedElement()) << "no focus is served without the trust";

    changes.clear();
    provider->requestTrust();
    EXPECT_TRUE(waitUntil([&] { return !changes.isEmpty(); }));
    EXPECT_TRUE(provider->isTrusted());
}

// No focus event needed: the focused element of the front window is asked
// for, of a Qt window through its last announced focus, of a GTK window
// through the collection query.
TEST_F(AccessibilityEndToEndTest, TheFocusedElementOfAnApplicationIsFoundWhenAsked)
{
    ASSERT_TRUE(focus(QStringLiteral("editor"), false));
    const std::optional<AccessibleElement> editor = provider->lookUpFocusedElement(target->processId()).element;
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->role(), QStringLiteral("text"));
    EXPECT_EQ(editor, provider->focusedElement());

    QProcess zenity;
    const auto closeZenity = qScopeGuard([&] {
        zenity.kill();
        zenity.waitForFinished();
    });
    ASSERT_TRUE(startZenityEntry(zenity)) << "the entry was never found";
    const std::optional<AccessibleElement> entry = provider->lookUpFocusedElement(zenity.processId()).element;
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->processId(), zenity.processId());
    EXPECT_EQ(entry->role(), QStringLiteral("text"));
    EXPECT_EQ(provider->lookUpFocusedElement(0).element, std::nullopt);
}

// An application may announce no focus at all (a Qt application whose
// accessibility was still starting when the listeners registered never
// does): its focus is still found when asked for, in its active window.
TEST_F(AccessibilityEndToEndTest, TheFocusOfAnApplicationThatAnnouncesNoneIsFoundWhenAsked)
{
    const std::optional<AccessibleElement> field = focus(QStringLiteral("textField"), false);
    ASSERT_TRUE(field);
    ASSERT_TRUE(target->command(QStringLiteral("quiet")));
    ASSERT_TRUE(target->focus(QStringLiteral("editor")));

    std::optional<AccessibleElement> found;
    EXPECT_TRUE(waitUntil([&] {
        found = provider->lookUpFocusedElement(target->processId()).element;
        return found.has_value();
    })) << "the editor's focus was never found";
    ASSERT_TRUE(found);
    EXPECT_NE(found->identity(), field->identity()) << "the field it left counts as focused";
    EXPECT_EQ(found->role(), QStringLiteral("text"));
    EXPECT_EQ(found->processId(), target->processId());
}

// A focus announced while another application's window is active is held
// back, and taken once its own window becomes the active one: a window
// manager switching windows may tell of a moment without any active window
// in between, which drops nothing.
TEST_F(AccessibilityEndToEndTest, AFocusAnnouncedBeforeItsWindowIsActiveIsTakenOnceItIs)
{
    const std::optional<AccessibleElement> field = focus(QStringLiteral("textField"), false);
    ASSERT_TRUE(field);
    TypingTarget other(session);
    ASSERT_TRUE(other.startFailure().isEmpty()) << other.startFailure().toStdString();
    // Its own announcements come before it stands for the active window.
    ASSERT_TRUE(focusField(*provider, other, QStringLiteral("textField"), false));
    ASSERT_TRUE(waitUntil([&] { return provider->isRegisteredProcess(other.processId()); }));
    provider->setActiveWindowProcess(other.processId());
    // Heard after the provider, which listened first.
    int editorFocusGains = 0;
    AtspiListening::addReceiver(&editorFocusGains, [&](const AtspiEvent &event) {
        if (qstrcmp(event.type, AtspiListening::focusEvent) == 0 && event.detail1 != 0
            && atspiHasState(event.source, ATSPI_STATE_MULTI_LINE))
            ++editorFocusGains;
    });
    const auto stopHearing = qScopeGuard([&] { AtspiListening::removeReceiver(&editorFocusGains); });
    // The other window may have the display's focus: the target's comes back first.
    ASSERT_TRUE(target->focus(QStringLiteral("window")));
    ASSERT_TRUE(target->focus(QStringLiteral("editor")));
    ASSERT_TRUE(waitUntil([&] { return editorFocusGains > 0; })) << "the editor announced no focus";
    const std::optional<AccessibleElement> &before = provider->focusedElement();
    ASSERT_TRUE(before && before->processId() == other.processId()) << "taken while another window is active";

    provider->setActiveWindowProcess(0);
    provider->setActiveWindowProcess(target->processId());

    const std::optional<AccessibleElement> &taken = provider->focusedElement();
    ASSERT_TRUE(taken) << "the held-back focus was dropped";
    EXPECT_EQ(taken->processId(), target->processId());
    EXPECT_NE(taken->identity(), field->identity()) << "the field it left counts as focused";
    EXPECT_EQ(taken->role(), QStringLiteral("text"));
}

// A hung application holds the look-up no longer than its limit, which says
// so, and is found again once it answers. Under the leak checker the calls
// it left unanswered are no leak of ours.
TEST_F(AccessibilityEndToEndTest, AnApplicationThatStopsAnsweringIsGivenUpInTime)
{
    QProcess zenity;
    const auto closeZenity = qScopeGuard([&] {
        zenity.kill();
        zenity.waitForFinished();
    });
    ASSERT_TRUE(startZenityEntry(zenity)) << "the entry was never found";

    ASSERT_EQ(::kill(pid_t(zenity.processId()), SIGSTOP), 0);
    const AccessibilityProvider::FocusLookUp hung = provider->lookUpFocusedElement(zenity.processId());
    ASSERT_EQ(::kill(pid_t(zenity.processId()), SIGCONT), 0);
    EXPECT_EQ(hung.element, std::nullopt);
    EXPECT_TRUE(hung.isTimedOut);
    EXPECT_TRUE(waitUntil([&] { return provider->lookUpFocusedElement(zenity.processId()).element.has_value(); }))
        << "found again once it answers";
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the leak checker's report is above";
#endif
}

// The trust is asked again at every change of the session's accessibility:
// what the display offers is known by then, so a display server that does
// not answer for a while (stopped here; busy on a loaded desktop) does not
// hold the main thread.
TEST_F(AccessibilityEndToEndTest, TheTrustIsToldWithoutWaitingForTheDisplay)
{
    ASSERT_GT(session.displayServer(), 0) << "the display's server is unknown";
    bool isTrusted = false;
    EXPECT_TRUE(returnsWhileStopped(session.displayServer(), [&] { isTrusted = provider->isTrusted(); }))
        << "the trust waited until the display went on";
    EXPECT_TRUE(isTrusted);
}

// Whose element an event tells of is asked of the accessibility bus on the
// main thread: a bus that does not answer (stopped here; busy on a loaded
// desktop) is not waited for past the look-up's time. The bus goes on only
// once the question has returned, or after a generous ceiling: a question
// that waited for the bus would get its answer then.
TEST_F(AccessibilityEndToEndTest, ABusThatDoesNotTellAnElementsProcessIsNotWaitedFor)
{
    const std::optional<AccessibleElement> editor = focus(QStringLiteral("editor"), false);
    ASSERT_TRUE(editor);
    AtspiAccessible *accessible = atspiAccessibleOf(*editor);
    ASSERT_TRUE(accessible);
    const qint64 daemon = accessibilityBusDaemon();
    ASSERT_GT(daemon, 0) << "the accessibility bus's daemon is unknown";

    qint64 told = 0;
    EXPECT_TRUE(returnsWhileStopped(daemon, [&] {
        const AtspiLookUpBudget budget(AccessibilityProvider::focusLookUpLimit);
        told = atspiProcessOf(accessible, budget);
    })) << "the question held the caller until the bus went on";
    EXPECT_EQ(told, 0) << "the question waited until the bus went on";

    const AtspiLookUpBudget budget(std::chrono::seconds(10));
    EXPECT_EQ(atspiProcessOf(accessible, budget), target->processId()) << "told once the bus answers";
}

// The applications on the accessibility bus are tracked from the start
// without waiting for the bus: they are known once it answers.
TEST_F(AccessibilityEndToEndTest, TrackingTheApplicationsDoesNotWaitForTheBus)
{
    const qint64 daemon = accessibilityBusDaemon();
    ASSERT_GT(daemon, 0) << "the accessibility bus's daemon is unknown";
    service.reset();
    provider.reset();
    // The connection the provider left would be taken again without a word
    // to the bus.
    QDBusConnection::disconnectFromBus(registryConnection);
    AtspiApplicationRegistry registry;

    EXPECT_TRUE(returnsWhileStopped(daemon, [&] { registry.startTracking(); }))
        << "tracking waited until the bus went on";
    EXPECT_TRUE(waitUntil([&] { return registry.processes().contains(target->processId()); }))
        << "the applications are known once the bus answers";
}

// Once connected, the registry's news is listened to without a question on
// the main thread: a bus that stops answering (stopped here; busy on a loaded
// desktop) just after the connection is not waited for, and the applications
// are known, the ones started later too, once it answers.
TEST_F(AccessibilityEndToEndTest, ListeningToTheRegistryDoesNotWaitForTheBus)
{
    const qint64 daemon = accessibilityBusDaemon();
    ASSERT_GT(daemon, 0) << "the accessibility bus's daemon is unknown";
    service.reset();
    provider.reset();
    // A fresh connection, which no registry listens on yet, that the registry
    // takes as it is: only what follows the connection happens while the bus
    // is stopped.
    QDBusConnection::disconnectFromBus(registryConnection);
    ASSERT_TRUE(QDBusConnection::connectToBus(accessibilityBusAddress(), registryConnection).isConnected());
    AtspiApplicationRegistry registry;

    EXPECT_TRUE(returnsWhileStopped(daemon, [&] {
        registry.startTracking();
        waitUntil([&] { return registry.bus().has_value(); });
    })) << "listening waited until the bus went on";
    ASSERT_TRUE(registry.bus()) << "never connected";
    EXPECT_TRUE(waitUntil([&] { return registry.processes().contains(target->processId()); }))
        << "the applications are known once the bus answers";
    TypingTarget later(session);
    ASSERT_TRUE(later.startFailure().isEmpty()) << later.startFailure().toStdString();
    EXPECT_TRUE(waitUntil([&] { return registry.processes().contains(later.processId()); }))
        << "an application registered later is heard of";
}

// A window that one look's time is too short to walk whole, as on a busy
// desktop, is walked a part at a time: each look goes on where the last one
// stopped, until the focused field is reached.
TEST_F(AccessibilityEndToEndTest, AWalkCutShortByItsTimeGoesOnWhereItStopped)
{
    ASSERT_TRUE(focus(QStringLiteral("editor"), false));
    AtspiAccessible *window = activeWindowOf(target->processId());
    ASSERT_TRUE(window) << "the target's window is not on the bus";
    const auto releaseWindow = qScopeGuard([&] { g_object_unref(window); });

    AtspiFocusWalk walk(window, 400);
    AtspiAccessible *found = nullptr;
    int looks = 0;
    for (; !found && looks < 5000; ++looks) {
        // Time for a read or two each look.
        const AtspiLookUpBudget look(std::chrono::milliseconds(2));
        found = walk.walkOn(look);
    }
    ASSERT_TRUE(found) << "not found in " << looks << " looks";
    const auto releaseFound = qScopeGuard([&] { g_object_unref(found); });
    EXPECT_TRUE(atspiHasState(found, ATSPI_STATE_FOCUSED));
    EXPECT_TRUE(atspiHasState(found, ATSPI_STATE_MULTI_LINE)) << "the editor, not another field";
}

} // namespace
