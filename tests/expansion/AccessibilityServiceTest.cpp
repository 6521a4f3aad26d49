#include "expansion/AccessibilityService.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "platform/fake/FakeWorkspace.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/LogCapture.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/TimersDue.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;

TEST(AccessibilityServiceTrustTest, TrustedAtCreationNeitherPollsNorCallsBack)
{
    FakeAccessibilityProvider provider;
    provider.trusted = true;
    AccessibilityService service(provider);
    int grants = 0;
    service.setOnAccessibilityGranted([&] { ++grants; });

    EXPECT_TRUE(service.isAccessibilityEnabled());
    EXPECT_FALSE(service.isPollingForTrust());
    EXPECT_FALSE(service.isRestartingForAccessibility());
    EXPECT_EQ(grants, 0);
}

TEST(AccessibilityServiceTrustTest, AGrantFoundByThePollStopsItAndCallsBackOnce)
{
    FakeAccessibilityProvider provider;
    AccessibilityService service(provider, 1ms);
    int grants = 0;
    service.setOnAccessibilityGranted([&] { ++grants; });
    ASSERT_TRUE(service.isPollingForTrust());

    provider.trusted = true;
    ASSERT_TRUE(waitUntil([&] { return service.isAccessibilityEnabled(); }));

    EXPECT_FALSE(service.isPollingForTrust());
    EXPECT_TRUE(service.isRestartingForAccessibility());
    EXPECT_EQ(grants, 1);
}

TEST(AccessibilityServiceTrustTest, WithoutAHandlerAGrantRestartsNothing)
{
    FakeAccessibilityProvider provider;
    AccessibilityService service(provider, 1h);
    provider.setTrustedAndNotify(true);
    EXPECT_TRUE(service.isAccessibilityEnabled());
    EXPECT_FALSE(service.isRestartingForAccessibility());
    provider.setTrustedAndNotify(false);
    EXPECT_FALSE(service.isRestartingForAccessibility()) << "a banner shown again asks for the grant";
}

TEST(AccessibilityServiceTrustTest, RevokingAndGrantingAgainCallsBackNoMoreAndStartsNoPoll)
{
    FakeAccessibilityProvider provider;
    AccessibilityService service(provider, 1h);
    int grants = 0;
    service.setOnAccessibilityGranted([&] { ++grants; });
    QSignalSpy enabledChanges(&service, &AccessibilityService::isAccessibilityEnabledChanged);

    provider.setTrustedAndNotify(true);
    EXPECT_TRUE(service.isAccessibilityEnabled());
    provider.setTrustedAndNotify(false);
    EXPECT_FALSE(service.isAccessibilityEnabled());
    EXPECT_FALSE(service.isPollingForTrust());
    provider.setTrustedAndNotify(true);

    EXPECT_TRUE(service.isAccessibilityEnabled());
    EXPECT_EQ(grants, 1);
    EXPECT_EQ(enabledChanges.count(), 3);
}

TEST(AccessibilityServiceTrustTest, ALossWithoutTheDesktopsSignalGoesUnnoticed)
{
    FakeAccessibilityProvider provider;
    provider.trusted = true;
    AccessibilityService service(provider, 1ms);
    provider.trusted = false;
    // Many poll intervals pass: once granted, only the desktop's signal
    // makes the service look again.
    waitPastTimersDue(10ms);
    EXPECT_TRUE(service.isAccessibilityEnabled());
    EXPECT_FALSE(service.isPollingForTrust());
}

class AccessibilityServiceElementTest : public ::testing::Test
{
protected:
    AccessibilityServiceElementTest()
    {
        provider.trusted = true;
        provider.selection = QStringLiteral("chosen words");
        service = std::make_unique<AccessibilityService>(provider);
    }

    std::optional<QString> selectedText(std::optional<RunningApplication> frontmost = std::nullopt)
    {
        return QCoro::waitFor(service->selectedText(std::move(frontmost)));
    }

    FakeAccessibilityProvider provider;
    std::unique_ptr<AccessibilityService> service;
};

TEST_F(AccessibilityServiceElementTest, ReadsTheSelectionOfTheFocusedTextField)
{
    provider.focus(FakeAccessibilityProvider::textField());
    EXPECT_EQ(service->focusedElement(), FakeAccessibilityProvider::textField());
    EXPECT_EQ(selectedText(), QStringLiteral("chosen words"));
}

// A focus event's look-up may run out of time before the element's role:
// those who follow the focus hear of the element again once its role is
// told, by a later focus event or by the answer to asking again, and not
// for a sighting that tells nothing new.
TEST(FocusedElementChangeTest, ARoleToldLaterIsToldToListeners)
{
    FakeAccessibilityProvider provider;
    QSignalSpy changes(&provider, &AccessibilityProvider::focusedElementChanged);
    constexpr qint64 editor = 300;

    provider.focus(AccessibleElement::withUntoldRole(1, {}, editor));
    provider.focus(FakeAccessibilityProvider::textField(1, editor));
    EXPECT_EQ(changes.count(), 2) << "a focus event telling the role at last";
    provider.focus(FakeAccessibilityProvider::textField(1, editor));
    EXPECT_EQ(changes.count(), 2) << "the same element, its role as before";

    const AccessibleElement untold = AccessibleElement::withUntoldRole(2, {}, editor);
    provider.focus(untold);
    ASSERT_TRUE(provider.isRoleBeingAskedAgain(untold));
    provider.answerRole(FakeAccessibilityProvider::textField(2, editor));
    EXPECT_EQ(changes.count(), 4) << "the answer to asking again";
    EXPECT_EQ(provider.focusedElement()->role(), QStringLiteral("text"));
}

TEST_F(AccessibilityServiceElementTest, NeverReadsAPasswordField)
{
    provider.focus(FakeAccessibilityProvider::passwordField());
    EXPECT_EQ(selectedText(), std::nullopt);
    EXPECT_EQ(provider.elementReadCount, 0);
}

TEST_F(AccessibilityServiceElementTest, WithoutFocusOrGrantAsksNothing)
{
    EXPECT_EQ(selectedText(), std::nullopt);

    provider.focus(FakeAccessibilityProvider::textField());
    provider.trusted = false;
    service = std::make_unique<AccessibilityService>(provider);
    EXPECT_EQ(service->focusedElement(), std::nullopt);
    EXPECT_EQ(selectedText(), std::nullopt);
    EXPECT_EQ(provider.elementReadCount, 0);
}

// A field that sent no focus-lost event is not where a terminal in front
// types; its selection is not the user's.
TEST_F(AccessibilityServiceElementTest, ReadsOnlyTheFrontmostApplicationsField)
{
    provider.setRegisteredProcesses({100});
    provider.focus(FakeAccessibilityProvider::textField(1, 100));
    const RunningApplication terminal {QStringLiteral("xterm"), QStringLiteral("XTerm"), 200, true};
    EXPECT_EQ(selectedText(terminal), std::nullopt);
    EXPECT_EQ(provider.elementReadCount, 0);

    EXPECT_EQ(selectedText(RunningApplication {QStringLiteral("app"), QStringLiteral("App"), 100}),
        QStringLiteral("chosen words"));
}

TEST_F(AccessibilityServiceElementTest, AnElementThatDoesNotAnswerGivesNoText)
{
    provider.focus(FakeAccessibilityProvider::textField());
    provider.selection.reset();
    EXPECT_EQ(selectedText(), std::nullopt);
}

struct SecureCase
{
    const char *role;
    const char *roleDescription;
    bool isPasswordRole;
    bool expected;
};

class SecureTextFieldTest : public ::testing::TestWithParam<SecureCase>
{ };

TEST_P(SecureTextFieldTest, RecognisesPasswordFields)
{
    const SecureCase &c = GetParam();
    const AccessibleElement element(
        7, QString::fromUtf8(c.role), QString::fromUtf8(c.roleDescription), c.isPasswordRole);
    EXPECT_EQ(AccessibilityService::isSecureTextField(element), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Roles, SecureTextFieldTest,
    ::testing::Values(SecureCase {"password text", "password text", true, true},
        SecureCase {"entry", "Password", false, true}, SecureCase {"entry", "Secure Text Field", false, true},
        SecureCase {"text", "text field", false, false}, SecureCase {"text", "", false, false}));

TEST(SecureTextFieldNoneTest, NoElementIsNoPasswordField)
{
    EXPECT_FALSE(AccessibilityService::isSecureTextField(std::nullopt));
}

} // namespace

namespace {

using FocusKind = AccessibilityService::TypingFocus::Kind;

// A case's name as a test's: letters and digits, the rest underscores.
std::string testNameOf(std::string name)
{
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

// The typing target is process 100, on the bus; a terminal is process 200,
// not on it.
constexpr qint64 onBus = 100;
constexpr qint64 offBus = 200;

struct TypingFocusCase
{
    const char *name;
    std::optional<AccessibleElement> element;
    qint64 frontmostProcess; // 0: no frontmost application known
    FocusKind expected;
};

const TypingFocusCase typingFocusCases[] = {
    {"field of the frontmost application", FakeAccessibilityProvider::textField(1, onBus), onBus, FocusKind::Field},
    {"password field", FakeAccessibilityProvider::passwordField(2, onBus), onBus, FocusKind::PasswordField},
    {"registered application without a known focus", std::nullopt, onBus, FocusKind::Unreadable},
    {"focus of another process is stale", FakeAccessibilityProvider::textField(1, 300), onBus, FocusKind::Unreadable},
    {"application not on the bus", std::nullopt, offBus, FocusKind::Field},
    {"stale password field behind a terminal", FakeAccessibilityProvider::passwordField(2, onBus), offBus,
        FocusKind::Field},
    {"no frontmost application, known field", FakeAccessibilityProvider::passwordField(2, onBus), 0,
        FocusKind::PasswordField},
    {"no frontmost application, nothing known", std::nullopt, 0, FocusKind::Field},
};

class TypingFocusTest : public ::testing::TestWithParam<TypingFocusCase>
{ };

TEST_P(TypingFocusTest, TellsFieldsPasswordFieldsAndUnreadableFocus)
{
    FakeAccessibilityProvider provider;
    provider.trusted = true;
    provider.setRegisteredProcesses({onBus, 300});
    provider.focus(GetParam().element);
    AccessibilityService service(provider);
    std::optional<RunningApplication> frontmost;
    if (GetParam().frontmostProcess != 0)
        frontmost = RunningApplication {QStringLiteral("app"), QStringLiteral("App"), GetParam().frontmostProcess};

    EXPECT_EQ(service.typingFocus(frontmost).kind, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Focus, TypingFocusTest, ::testing::ValuesIn(typingFocusCases),
    [](const auto &info) { return testNameOf(info.param.name); });

TEST(TypingFocusBusTest, WithoutAnAccessibilityBusEveryFieldIsOrdinaryAndThatIsLoggedOnce)
{
    FakeAccessibilityProvider provider;
    provider.trusted = true;
    provider.setBusAvailable(false);
    AccessibilityService service(provider);
    const RunningApplication frontmost {QStringLiteral("app"), QStringLiteral("App"), onBus};
    LogCapture log;

    EXPECT_EQ(service.typingFocus(frontmost).kind, FocusKind::Field);
    EXPECT_EQ(service.typingFocus(frontmost).kind, FocusKind::Field);
    EXPECT_EQ(log.messages(QStringLiteral("Accessibility")).size(), 1);
}

// The typing target in front, and what else happens on the desktop.
class TypingFocusTrackingTest : public ::testing::Test
{
protected:
    TypingFocusTrackingTest()
    {
        provider.trusted = true;
        provider.setRegisteredProcesses({onBus, prompt, ownProcess});
        provider.focus(FakeAccessibilityProvider::textField(1, onBus));
        service = std::make_unique<AccessibilityService>(provider);
    }

    FocusKind kindInFront(quint64 window = 1) const { return focusInFront(window).kind; }
    AccessibilityService::TypingFocus focusInFront(quint64 window = 1) const
    {
        return service->typingFocus(
            RunningApplication {QStringLiteral("app"), QStringLiteral("App"), onBus, false, window});
    }

    static constexpr qint64 prompt = 300;
    const qint64 ownProcess = QCoreApplication::applicationPid();
    FakeAccessibilityProvider provider;
    std::unique_ptr<AccessibilityService> service;
};

// Our library window reports a focus change after each expansion: the
// application in front keeps its field, and nobody is asked again.
TEST_F(TypingFocusTrackingTest, OurOwnWindowsFocusNeverStandsForTheApplicationInFront)
{
    EXPECT_EQ(focusInFront().element, FakeAccessibilityProvider::textField(1, onBus));
    for (quint64 item = 10; item < 13; ++item) {
        provider.focus(FakeAccessibilityProvider::textField(item, ownProcess));
        EXPECT_EQ(focusInFront().element, FakeAccessibilityProvider::textField(1, onBus));
    }
    EXPECT_EQ(provider.focusLookUpCount, 1) << "only the first sight of the window asks";
}

TEST_F(TypingFocusTrackingTest, OurOwnWindowInFrontIsNeverLookedUp)
{
    provider.focus(FakeAccessibilityProvider::passwordField(20, ownProcess));
    const RunningApplication ours {QStringLiteral("verbatix"), QStringLiteral("Verbatix"), ownProcess, false, 9};

    EXPECT_EQ(service->typingFocus(ours).kind, FocusKind::PasswordField);
    EXPECT_EQ(provider.focusLookUpCount, 0);
}

// A focus learnt in an earlier window of the application may be gone: it is
// looked up once per window, and what the look-up finds counts.
TEST_F(TypingFocusTrackingTest, ANewFrontWindowIsLookedUpOnce)
{
    ASSERT_EQ(kindInFront(1), FocusKind::Field);
    provider.focusFoundOnLookUp = FakeAccessibilityProvider::passwordField(2, onBus);

    EXPECT_EQ(kindInFront(2), FocusKind::PasswordField);
    EXPECT_EQ(kindInFront(2), FocusKind::PasswordField);
    EXPECT_EQ(provider.focusLookUpCount, 2);
}

TEST_F(TypingFocusTrackingTest, AFocusTheApplicationLostIsLookedUp)
{
    ASSERT_EQ(kindInFront(), FocusKind::Field);
    provider.blur(FakeAccessibilityProvider::textField(1, onBus));
    provider.knownFocusStillHeld = false;

    EXPECT_EQ(kindInFront(), FocusKind::Unreadable);

    // The toolkit gave the field the focus back without telling.
    provider.knownFocusStillHeld = true;
    EXPECT_TRUE(waitUntil([&] { return kindInFront() == FocusKind::Field; }))
        << "an unreadable focus is asked again after a while";
}

// A double check that gets no answer in time does not make the field the
// application announced unreadable; a field it lost stays unreadable.
TEST_F(TypingFocusTrackingTest, AnApplicationTooBusyToAnswerKeepsTheFocusItAnnounced)
{
    provider.lookUpTimesOut = true;
    EXPECT_EQ(kindInFront(), FocusKind::Field);

    provider.blur(FakeAccessibilityProvider::textField(1, onBus));
    EXPECT_EQ(kindInFront(2), FocusKind::Unreadable);
}

// A prompt of another process that grabs the keyboard need not become the
// active window: its newer focus means the keys go there.
TEST_F(TypingFocusTrackingTest, ANewerFocusOfAnotherApplicationIsUnreadableWhileItHoldsIt)
{
    ASSERT_EQ(kindInFront(), FocusKind::Field);
    provider.focus(FakeAccessibilityProvider::passwordField(5, prompt));
    EXPECT_EQ(kindInFront(), FocusKind::Unreadable);

    provider.blur(FakeAccessibilityProvider::passwordField(5, prompt));
    EXPECT_EQ(kindInFront(), FocusKind::Field);

    provider.focus(FakeAccessibilityProvider::passwordField(5, prompt));
    provider.focus(FakeAccessibilityProvider::textField(1, onBus));
    EXPECT_EQ(kindInFront(), FocusKind::Field) << "the application in front announced its field again";
}

// A clipboard manager announces focus on its hidden list and menu items at
// every copy, our own pastes included: the application in front keeps its
// field, and nothing of the hidden list is known as a focus.
TEST_F(TypingFocusTrackingTest, AFocusAnnouncedOutOfSightMovesNothing)
{
    constexpr qint64 clipboardManager = 400;
    provider.setRegisteredProcesses({onBus, prompt, ownProcess, clipboardManager});
    ASSERT_EQ(kindInFront(), FocusKind::Field);
    const quint64 sequence = provider.focusSequence();

    for (quint64 item = 30; item < 33; ++item)
        provider.focus(FakeAccessibilityProvider::textField(item, clipboardManager).hidden());

    EXPECT_EQ(kindInFront(), FocusKind::Field);
    EXPECT_EQ(focusInFront().element, FakeAccessibilityProvider::textField(1, onBus));
    EXPECT_EQ(provider.focusedElement(), FakeAccessibilityProvider::textField(1, onBus));
    EXPECT_FALSE(provider.knownFocusOf(clipboardManager));
    EXPECT_EQ(provider.focusSequence(), sequence);

    // Shown, its window does take the keys.
    provider.focus(FakeAccessibilityProvider::textField(33, clipboardManager));
    EXPECT_EQ(kindInFront(), FocusKind::Unreadable);
}

// Who announces a focus, beside the process whose window the display names
// active (0: none named).
struct AnnouncerCase
{
    const char *name;
    qint64 activeWindowProcess;
    qint64 announcer;
    bool movesFocus;
};

// 400 is a clipboard manager on the bus; 500 a sandboxed application's
// process on the bus, whose window names 7, a process id of its own
// namespace that the bus does not know.
constexpr qint64 clipboardManager = 400;
constexpr qint64 sandboxedOnBus = 500;
constexpr qint64 sandboxedWindow = 7;

const AnnouncerCase announcerCases[] = {
    {"a process without the active window", onBus, clipboardManager, false},
    {"the active window's application", onBus, onBus, true},
    {"an application whose window names an unknown process", sandboxedWindow, sandboxedOnBus, true},
    {"any process while no window is named active", 0, clipboardManager, true},
};

class FocusAnnouncerTest : public TypingFocusTrackingTest, public ::testing::WithParamInterface<AnnouncerCase>
{ };

// A clipboard manager announces its hidden list at every copy, and may be
// too busy then to tell that the list is hidden: the display tells whose
// window is active without asking it. The application in front keeps its
// field; an announcement of the active window's application, or of one
// whose window cannot be told apart from it, moves the focus.
TEST_P(FocusAnnouncerTest, OnlyAProcessThatMayOwnTheActiveWindowMovesTheFocus)
{
    const AnnouncerCase &announcement = GetParam();
    provider.setRegisteredProcesses({onBus, prompt, ownProcess, clipboardManager, sandboxedOnBus});
    provider.setActiveWindowProcess(announcement.activeWindowProcess);
    const RunningApplication front {
        QStringLiteral("app"), QStringLiteral("App"), announcement.activeWindowProcess, false, 1};
    ASSERT_EQ(service->typingFocus(front).kind, FocusKind::Field);
    const quint64 sequence = provider.focusSequence();

    const AccessibleElement announced = FakeAccessibilityProvider::textField(30, announcement.announcer);
    provider.focus(announced);

    EXPECT_EQ(provider.knownFocusOf(announcement.announcer).has_value(), announcement.movesFocus);
    EXPECT_EQ(provider.focusedElement() == announced, announcement.movesFocus);
    EXPECT_EQ(provider.focusSequence() != sequence, announcement.movesFocus);
    EXPECT_EQ(service->typingFocus(front).kind, FocusKind::Field) << "nothing of it is refused";
}

INSTANTIATE_TEST_SUITE_P(Announcers, FocusAnnouncerTest, ::testing::ValuesIn(announcerCases),
    [](const auto &info) { return testNameOf(info.param.name); });

// A prompt that grabs the keyboard gets the keys whatever window is active
// and whatever focus the accessibility bus last told.
TEST_F(TypingFocusTrackingTest, WhileAClientHoldsTheKeyboardTheFocusIsUnreadable)
{
    FakeWorkspace workspace;
    workspace.setFrontmost(RunningApplication {QStringLiteral("app"), QStringLiteral("App"), onBus, false, 1});
    ASSERT_EQ(service->typingFocus(workspace).kind, FocusKind::Field);

    workspace.setKeyboardGrabbed(true);
    EXPECT_EQ(service->typingFocus(workspace).kind, FocusKind::Unreadable);
    workspace.setKeyboardGrabbed(false);
    EXPECT_EQ(service->typingFocus(workspace).kind, FocusKind::Field);
}

TEST_F(TypingFocusTrackingTest, AnUnreadableFocusIsAskedAgainOnlyAfterAWhile)
{
    provider.knownFocusStillHeld = false;
    ASSERT_EQ(kindInFront(2), FocusKind::Unreadable);
    for (int key = 0; key < 5; ++key)
        EXPECT_EQ(kindInFront(2), FocusKind::Unreadable);
    EXPECT_LE(provider.focusLookUpCount, 2) << "keys typed within a moment ask once";
}

// The field of a window that just came forward may be announced, or found,
// a moment later: until then it is being searched for, not refused; an
// earlier window's unknown field is not.
TEST_F(TypingFocusTrackingTest, TheUnknownFieldOfAWindowThatJustCameForwardIsBeingSearchedFor)
{
    provider.knownFocusStillHeld = false;
    ASSERT_EQ(kindInFront(2), FocusKind::Unreadable);
    EXPECT_FALSE(focusInFront(2).isBeingSearched) << "no window came forward while watched";

    service->noteWindowCameForward(RunningApplication {QStringLiteral("app"), QStringLiteral("App"), onBus, false, 3});
    EXPECT_TRUE(focusInFront(3).isBeingSearched);
    EXPECT_FALSE(focusInFront(2).isBeingSearched) << "another window of the application";

    provider.searchFocusOf(onBus);
    EXPECT_TRUE(focusInFront(2).isBeingSearched) << "the provider searches the application's focus";
    provider.searchFocusOf(0);
    EXPECT_TRUE(focusInFront(3).isBeingSearched) << "the window's grace goes on";
    provider.focus(FakeAccessibilityProvider::textField(4, onBus));
    EXPECT_EQ(focusInFront(3).kind, FocusKind::Field);
    EXPECT_FALSE(focusInFront(3).isBeingSearched);
}

// The desktop's typing focus is asked on every key and kept between keys:
// whatever changes between two keys must show in the second answer.
class DesktopTypingFocusTest : public TypingFocusTrackingTest
{
public:
    static RunningApplication inFront(quint64 window, qint64 process = onBus)
    {
        return RunningApplication {QStringLiteral("app"), QStringLiteral("App"), process, false, window};
    }
    using TypingFocusTrackingTest::ownProcess;
    using TypingFocusTrackingTest::prompt;
    using TypingFocusTrackingTest::service;

protected:
    DesktopTypingFocusTest() { workspace.setFrontmost(inFront(1)); }

    FakeWorkspace workspace;
};

struct ChangeBetweenKeys
{
    const char *name;
    // Before the first key, when the row needs it.
    std::function<void(DesktopTypingFocusTest &, FakeAccessibilityProvider &)> before;
    std::function<void(DesktopTypingFocusTest &, FakeAccessibilityProvider &, FakeWorkspace &)> change;
    FocusKind expected;
    bool isBeingSearched = false;
};

class DesktopTypingFocusChangeTest : public DesktopTypingFocusTest,
                                     public ::testing::WithParamInterface<ChangeBetweenKeys>
{ };

const ChangeBetweenKeys changesBetweenKeys[] = {
    {"the focus moves to a password field", {},
        [](auto &, auto &provider, auto &) { provider.focus(FakeAccessibilityProvider::passwordField(2, onBus)); },
        FocusKind::PasswordField},
    {"the password field gives the focus to a field",
        [](auto &, auto &provider) { provider.focus(FakeAccessibilityProvider::passwordField(2, onBus)); },
        [](auto &, auto &provider, auto &) { provider.focus(FakeAccessibilityProvider::textField(3, onBus)); },
        FocusKind::Field},
    {"the field loses the focus and nothing has it", {},
        [](auto &, auto &provider, auto &) {
            provider.knownFocusStillHeld = false;
            provider.blur(FakeAccessibilityProvider::textField(1, onBus));
        },
        FocusKind::Unreadable},
    {"a prompt of another process takes the focus", {},
        [](auto &, auto &provider, auto &) {
            provider.focus(FakeAccessibilityProvider::passwordField(5, DesktopTypingFocusTest::prompt));
        },
        FocusKind::Unreadable},
    {"another window of the application comes to the front", {},
        [](auto &, auto &provider, auto &workspace) {
            provider.focusFoundOnLookUp = FakeAccessibilityProvider::passwordField(2, onBus);
            workspace.setFrontmost(DesktopTypingFocusTest::inFront(2));
        },
        FocusKind::PasswordField},
    {"a window just come forward whose field is not known yet", {},
        [](auto &test, auto &provider, auto &workspace) {
            provider.knownFocusStillHeld = false;
            test.service->noteWindowCameForward(DesktopTypingFocusTest::inFront(3));
            workspace.setFrontmost(DesktopTypingFocusTest::inFront(3));
        },
        FocusKind::Unreadable, true},
    {"our own window comes to the front",
        [](auto &test, auto &provider) {
            provider.focus(FakeAccessibilityProvider::passwordField(20, test.ownProcess));
            provider.focus(FakeAccessibilityProvider::textField(1, onBus));
        },
        [](auto &test, auto &, auto &workspace) {
            workspace.setFrontmost(DesktopTypingFocusTest::inFront(9, test.ownProcess));
        },
        FocusKind::PasswordField},
    {"a client grabs the keyboard", {}, [](auto &, auto &, auto &workspace) { workspace.setKeyboardGrabbed(true); },
        FocusKind::Unreadable},
    {"the application in front leaves the bus",
        [](auto &, auto &provider) { provider.focus(FakeAccessibilityProvider::passwordField(2, onBus)); },
        [](auto &test, auto &provider, auto &) {
            provider.setRegisteredProcesses({DesktopTypingFocusTest::prompt, test.ownProcess});
        },
        FocusKind::Field},
    {"the accessibility bus goes",
        [](auto &, auto &provider) { provider.focus(FakeAccessibilityProvider::passwordField(2, onBus)); },
        [](auto &, auto &provider, auto &) { provider.setBusAvailable(false); }, FocusKind::Field},
    {"the grant goes", {},
        [](auto &test, auto &provider, auto &) {
            provider.trusted = false;
            test.service->refreshTrust();
        },
        FocusKind::Unreadable},
};

TEST_P(DesktopTypingFocusChangeTest, AChangeBetweenKeysShowsAtTheNextKey)
{
    if (GetParam().before)
        GetParam().before(*this, provider);
    const AccessibilityService::TypingFocus first = service->typingFocus(workspace);
    ASSERT_NE(first.kind, GetParam().expected) << "the row changes nothing";
    EXPECT_EQ(service->typingFocus(workspace).kind, first.kind) << "a second key with nothing changed";
    EXPECT_EQ(service->isKnownToTypeIntoField(workspace), first.kind == FocusKind::Field);

    GetParam().change(*this, provider, workspace);
    EXPECT_FALSE(service->isKnownToTypeIntoField(workspace)) << "the answer kept from before the change";
    const AccessibilityService::TypingFocus next = service->typingFocus(workspace);
    EXPECT_EQ(next.kind, GetParam().expected);
    EXPECT_EQ(next.isBeingSearched, GetParam().isBeingSearched);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, DesktopTypingFocusChangeTest, ::testing::ValuesIn(changesBetweenKeys), [](const auto &info) {
        std::string name = info.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

// Between keys only what the answer depends on is looked at: the field of
// the window in front is looked up once however many keys are typed, and an
// unreadable one again only after a while.
TEST_F(DesktopTypingFocusTest, KeysAskTheApplicationOnlyWhenTheAnswerMayHaveChanged)
{
    for (int key = 0; key < 5; ++key)
        ASSERT_EQ(service->typingFocus(workspace).kind, FocusKind::Field);
    EXPECT_EQ(provider.focusLookUpCount, 1);

    provider.knownFocusStillHeld = false;
    provider.blur(FakeAccessibilityProvider::textField(1, onBus));
    ASSERT_EQ(service->typingFocus(workspace).kind, FocusKind::Unreadable);
    // The toolkit gave the field the focus back without telling.
    provider.knownFocusStillHeld = true;
    EXPECT_TRUE(waitUntil([&] { return service->typingFocus(workspace).kind == FocusKind::Field; }))
        << "an unreadable focus is asked again after a while";
}

TEST(UnreadableRefusalTest, IsToldOncePerWindow)
{
    FakeAccessibilityProvider provider;
    AccessibilityService service(provider, std::chrono::hours(1));
    QSignalSpy told(&service, &AccessibilityService::unreadableFocusRefused);
    LogCapture log;
    const RunningApplication chromium {QStringLiteral("chromium"), QStringLiteral("Chromium"), 100};
    const RunningApplication writer {QStringLiteral("libreoffice-writer"), QStringLiteral("Soffice"), 200};
    const RunningApplication editor {
        QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), 300, false, 7};
    RunningApplication editorAgain = editor;
    editorAgain.windowId = 8;
    // The display gives the id of a closed program's window to the next
    // program's: the editor opened anew shows a new window under the old id.
    RunningApplication editorReopened = editor;
    editorReopened.processId = 301;

    for (int key = 0; key < 3; ++key) {
        for (const RunningApplication &application : {chromium, writer, editor, editorAgain})
            service.noteUnreadableRefusal(application);
    }
    for (int key = 0; key < 3; ++key)
        service.noteUnreadableRefusal(editorReopened);

    QStringList names;
    for (const QList<QVariant> &signal : std::as_const(told))
        names << signal.at(0).toString();
    EXPECT_EQ(names,
        QStringList({QStringLiteral("Chromium"), QStringLiteral("Soffice"), QStringLiteral("Text Editor"),
            QStringLiteral("Text Editor"), QStringLiteral("Text Editor")}));
    const QStringList lines = log.messages(QStringLiteral("Accessibility"));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral("Chromium")));
}

// A window whose field was seen between two refusals is told of again: the
// second refusal starts a new row.
TEST_F(TypingFocusTrackingTest, ARefusalAfterTheFieldWasSeenIsToldAgain)
{
    QSignalSpy told(service.get(), &AccessibilityService::unreadableFocusRefused);
    const RunningApplication app {QStringLiteral("app"), QStringLiteral("App"), onBus, false, 1};
    ASSERT_EQ(kindInFront(), FocusKind::Field);
    provider.focus(FakeAccessibilityProvider::textField(2, prompt));
    ASSERT_EQ(kindInFront(), FocusKind::Unreadable);
    service->noteUnreadableRefusal(app);
    service->noteUnreadableRefusal(app);
    EXPECT_EQ(told.count(), 1);

    provider.focus(FakeAccessibilityProvider::textField(3, onBus));
    ASSERT_EQ(kindInFront(), FocusKind::Field);
    provider.focus(FakeAccessibilityProvider::textField(4, prompt));
    ASSERT_EQ(kindInFront(), FocusKind::Unreadable);
    service->noteUnreadableRefusal(app);
    EXPECT_EQ(told.count(), 2);
}

TEST(TypingFocusBusTest, WithoutTheGrantTheFocusIsUnreadable)
{
    FakeAccessibilityProvider provider;
    AccessibilityService service(provider, std::chrono::hours(1));

    EXPECT_EQ(service.typingFocus(std::nullopt).kind, FocusKind::Unreadable);
}

} // namespace
