#include "expansion/AccessibilityService.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/LogCapture.h"
#include "testsupport/QtPrinters.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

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
    QTest::qWait(20);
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

    std::optional<QString> selectedText() { return QCoro::waitFor(service->selectedText()); }

    FakeAccessibilityProvider provider;
    std::unique_ptr<AccessibilityService> service;
};

TEST_F(AccessibilityServiceElementTest, ReadsTheSelectionOfTheFocusedTextField)
{
    provider.focus(FakeAccessibilityProvider::textField());
    EXPECT_EQ(service->focusedElement(), FakeAccessibilityProvider::textField());
    EXPECT_EQ(selectedText(), QStringLiteral("chosen words"));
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

INSTANTIATE_TEST_SUITE_P(Focus, TypingFocusTest, ::testing::ValuesIn(typingFocusCases), [](const auto &info) {
    std::string name = info.param.name;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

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

// A toolkit whose window gets the keyboard back soon after losing it may
// send no focus event: the application is asked once per stale focus.
TEST(TypingFocusLookUpTest, AStaleFocusIsLookedUpOnceInTheFrontmostApplication)
{
    FakeAccessibilityProvider provider;
    provider.trusted = true;
    provider.setRegisteredProcesses({onBus, 300});
    provider.focus(FakeAccessibilityProvider::textField(1, 300));
    AccessibilityService service(provider);
    const RunningApplication frontmost {QStringLiteral("app"), QStringLiteral("App"), onBus};

    // Nothing found: unreadable, and not asked again while nothing changed.
    EXPECT_EQ(service.typingFocus(frontmost).kind, FocusKind::Unreadable);
    EXPECT_EQ(service.typingFocus(frontmost).kind, FocusKind::Unreadable);
    EXPECT_EQ(provider.focusLookUpCount, 1);

    // A new stale focus is a new question, and the answer counts.
    provider.focus(FakeAccessibilityProvider::textField(3, 300));
    provider.focusFoundOnLookUp = FakeAccessibilityProvider::passwordField(2, onBus);
    EXPECT_EQ(service.typingFocus(frontmost).kind, FocusKind::PasswordField);
    EXPECT_EQ(provider.focusLookUpCount, 2);
    EXPECT_EQ(service.typingFocus(frontmost).kind, FocusKind::PasswordField);
    EXPECT_EQ(provider.focusLookUpCount, 2);
}

TEST(TypingFocusBusTest, WithoutTheGrantTheFocusIsUnreadable)
{
    FakeAccessibilityProvider provider;
    AccessibilityService service(provider, std::chrono::hours(1));

    EXPECT_EQ(service.typingFocus(std::nullopt).kind, FocusKind::Unreadable);
}

} // namespace
