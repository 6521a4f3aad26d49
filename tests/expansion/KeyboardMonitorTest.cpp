#include "expansion/KeyboardMonitor.h"
#include "expansion/AccessibilityService.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "platform/fake/FakeKeyEventTap.h"
#include "testsupport/LogCapture.h"
#include "testsupport/QtPrinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

using SpecialKey = KeyboardMonitor::SpecialKey;

// What the monitor reported, as one readable line per notification, with
// what its typing record gained before each ("typed N" units, the time of
// the last one taken with them).
struct Notifications final
{
    QStringList lines;
    qsizetype unitsSeen = 0;

    void connect(KeyboardMonitor &monitor)
    {
        monitor.setOnKeyPress([this, &monitor](const QString &text) {
            noteTyping(monitor);
            lines.append(QStringLiteral("text ") + text);
        });
        monitor.setOnSpecialKey([this, &monitor](SpecialKey key) {
            noteTyping(monitor);
            lines.append(QStringLiteral("special ")
                + QString::fromLatin1(QMetaEnum::fromType<SpecialKey>().valueToKey(int(key))));
        });
    }

    void noteTyping(const KeyboardMonitor &monitor)
    {
        const KeyboardMonitor::Typing &typing = monitor.typing();
        if (typing.units == unitsSeen)
            return;
        lines.append(QStringLiteral("typed %1").arg(typing.units - std::exchange(unitsSeen, typing.units)));
        if (!typing.lastAt.isValid())
            lines.append(QStringLiteral("typed without a time"));
    }
};

class KeyboardMonitorTest : public ::testing::Test
{
protected:
    KeyboardMonitorTest() { notifications.connect(monitor); }

    FakeKeyEventTap &tap()
    {
        EXPECT_TRUE(taps.lastTap);
        return *taps.lastTap;
    }

    static FakeAccessibilityProvider *trusted(FakeAccessibilityProvider *provider)
    {
        provider->trusted = true;
        return provider;
    }

    // The service probes the grant when it is made, so the provider is
    // trusted before that.
    FakeAccessibilityProvider provider;
    AccessibilityService accessibility {*trusted(&provider)};
    FakeKeyEventTapFactory taps;
    KeyboardMonitor monitor {accessibility, taps.function()};
    Notifications notifications;
};

struct KeyCase
{
    const char *name;
    KeyEvent event;
    QStringList expected;
};

KeyEvent down(quint16 keyCode, const QString &characters = {}, KeyModifiers modifiers = {})
{
    return KeyEvent {KeyEvent::Type::KeyDown, keyCode, keyCode, modifiers, characters};
}

KeyEvent modifierKey(quint16 keyCode, KeyModifiers held = {})
{
    KeyEvent event = down(keyCode, {}, held);
    event.isModifierKey = true;
    return event;
}

KeyEvent deadKey(quint16 keyCode)
{
    KeyEvent event = down(keyCode);
    event.isComposing = true;
    return event;
}

const QString fortyUnits = QString(40, u'x');

const KeyCase keyCases[] = {
    {"plain letter", down(0, QStringLiteral("a")), {QStringLiteral("typed 1"), QStringLiteral("text a")}},
    {"shifted letter", down(0, QStringLiteral("A"), KeyModifier::Shift),
        {QStringLiteral("typed 1"), QStringLiteral("text A")}},
    {"caps lock is typing", down(0, QStringLiteral("A"), KeyModifier::CapsLock),
        {QStringLiteral("typed 1"), QStringLiteral("text A")}},
    {"command c", down(8, QStringLiteral("c"), KeyModifier::Command), {QStringLiteral("special escape")}},
    {"control a", down(0, QStringLiteral("\x01"), KeyModifier::Control), {QStringLiteral("special escape")}},
    {"option e", down(14, QStringLiteral("e"), KeyModifier::Option), {QStringLiteral("special escape")}},
    {"command return", down(36, {}, KeyModifier::Command), {QStringLiteral("special escape")}},
    {"shift space is space", down(49, QStringLiteral(" "), KeyModifier::Shift),
        {QStringLiteral("typed 1"), QStringLiteral("special space")}},
    {"return", down(36, QStringLiteral("\r")), {QStringLiteral("special returnKey")}},
    {"keypad enter", down(76, QStringLiteral("\r")), {QStringLiteral("special returnKey")}},
    {"forward delete", down(117, QStringLiteral("\x7f")), {QStringLiteral("special deleteKey")}},
    {"backspace", down(51, QStringLiteral("\b")), {QStringLiteral("special backspace")}},
    {"tab", down(48, QStringLiteral("\t")), {QStringLiteral("special tab")}},
    {"escape", down(53, QStringLiteral("\x1b")), {QStringLiteral("special escape")}},
    {"left", down(123), {QStringLiteral("special arrowLeft")}},
    {"right", down(124), {QStringLiteral("special arrowRight")}},
    {"down", down(125), {QStringLiteral("special arrowDown")}},
    {"up", down(126), {QStringLiteral("special arrowUp")}},
    {"home resets", down(115), {QStringLiteral("special escape")}},
    {"end resets", down(119), {QStringLiteral("special escape")}},
    {"page up resets", down(116), {QStringLiteral("special escape")}},
    {"page down resets", down(121), {QStringLiteral("special escape")}},
    {"insert resets", down(114), {QStringLiteral("special escape")}},
    {"F1 resets", down(122), {QStringLiteral("special escape")}},
    {"F5 resets", down(96), {QStringLiteral("special escape")}},
    {"key without a code resets", down(VirtualKeyCode::none), {QStringLiteral("special escape")}},
    {"shift alone", modifierKey(56), {}},
    {"shift while control is held", modifierKey(56, KeyModifier::Control), {}},
    {"control alone", modifierKey(59), {}},
    {"caps lock key", modifierKey(57), {}},
    {"super alone", modifierKey(55), {}},
    {"dead key", deadKey(24), {}},
    {"long text is cut to 32 units", down(0, fortyUnits),
        {QStringLiteral("typed 32"), QStringLiteral("text ") + QString(32, u'x')}},
    {"key-up", KeyEvent {KeyEvent::Type::KeyUp, 0, 0, {}, {}}, {}},
};

class KeyboardMonitorKeyTest : public KeyboardMonitorTest, public ::testing::WithParamInterface<KeyCase>
{ };

TEST_P(KeyboardMonitorKeyTest, ReportsEachKeyDownAsTextOrSpecialKey)
{
    monitor.startMonitoring();
    tap().feed(GetParam().event);
    // Typing recorded on a key that reports nothing would show here.
    notifications.noteTyping(monitor);
    EXPECT_EQ(notifications.lines, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyboardMonitorKeyTest, ::testing::ValuesIn(keyCases), [](const auto &info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

TEST_F(KeyboardMonitorTest, StartingTwiceKeepsTheTapAndLogsNothing)
{
    QSignalSpy changes(&monitor, &KeyboardMonitor::isMonitoringChanged);
    monitor.startMonitoring();
    LogCapture log;
    monitor.startMonitoring();

    EXPECT_TRUE(monitor.isMonitoring());
    EXPECT_EQ(taps.createdCount, 1);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(log.messages(QStringLiteral("KeyboardMonitor")).isEmpty());
}

TEST_F(KeyboardMonitorTest, WithoutTheGrantStaysIdleAndCreatesNoTap)
{
    provider.setTrustedAndNotify(false);
    LogCapture log;
    monitor.startMonitoring();

    EXPECT_FALSE(monitor.isMonitoring());
    EXPECT_EQ(taps.createdCount, 0);
    EXPECT_EQ(log.messages(QStringLiteral("KeyboardMonitor")),
        QStringList {QStringLiteral("Cannot start keyboard monitoring: accessibility is off in this session, or the X "
                                    "display lacks RECORD or XTEST")});
}

TEST_F(KeyboardMonitorTest, ATapThatCannotBeCreatedOrStartedLeavesNothingInstalled)
{
    for (const bool failAtCreation : {true, false}) {
        taps.failsToCreate = failAtCreation;
        taps.tapsFailToStart = !failAtCreation;
        LogCapture log;
        monitor.startMonitoring();

        EXPECT_FALSE(monitor.isMonitoring());
        EXPECT_EQ(monitor.tapLifecycle().eventTap(), nullptr);
        EXPECT_FALSE(taps.lastTap) << "a tap that failed to start is released";
        EXPECT_EQ(log.messages(QStringLiteral("KeyboardMonitor")),
            QStringList {QStringLiteral("Cannot start keyboard monitoring: the X display refused to record keys")});
    }
}

TEST_F(KeyboardMonitorTest, StoppingReleasesTheTapAndAFreshStartCreatesANewOne)
{
    monitor.startMonitoring();
    monitor.stopMonitoring();

    EXPECT_FALSE(monitor.isMonitoring());
    EXPECT_EQ(monitor.tapLifecycle().eventTap(), nullptr);
    EXPECT_FALSE(taps.lastTap) << "the stopped tap is destroyed";

    monitor.startMonitoring();
    EXPECT_TRUE(monitor.isMonitoring());
    EXPECT_EQ(taps.createdCount, 2);
    tap().pressKey(0, QStringLiteral("a"));
    EXPECT_EQ(notifications.lines, QStringList({QStringLiteral("typed 1"), QStringLiteral("text a")}));
}

TEST_F(KeyboardMonitorTest, StoppingWhileIdleDoesNothing)
{
    QSignalSpy changes(&monitor, &KeyboardMonitor::isMonitoringChanged);
    monitor.stopMonitoring();
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(KeyboardMonitorTest, ATapDisabledByItsSourceIsEnabledAgainAtOnce)
{
    monitor.startMonitoring();
    tap().disableFromSource();

    EXPECT_TRUE(tap().isEnabled());
    EXPECT_TRUE(monitor.isMonitoring());
    tap().pressKey(0, QStringLiteral("a"));
    EXPECT_EQ(notifications.lines, QStringList({QStringLiteral("typed 1"), QStringLiteral("text a")}));
}

TEST_F(KeyboardMonitorTest, StartingAgainReinstallsATapThatStayedDisabled)
{
    monitor.startMonitoring();
    tap().failsToStart = true;
    tap().disableFromSource();
    ASSERT_FALSE(tap().isEnabled());

    LogCapture log;
    monitor.startMonitoring();

    EXPECT_TRUE(monitor.isMonitoring());
    EXPECT_EQ(taps.createdCount, 2);
    EXPECT_TRUE(tap().isEnabled());
    EXPECT_EQ(log.messages(QStringLiteral("KeyboardMonitor")),
        QStringList {QStringLiteral("The key recording has stopped (the X server ended it); starting it again.")});
}

// Calling a missing callback would throw; the keys pass unreported and the
// monitor serves callbacks given later.
TEST_F(KeyboardMonitorTest, MissingCallbacksAreSkipped)
{
    monitor.setOnKeyPress({});
    monitor.setOnSpecialKey({});
    monitor.startMonitoring();
    EXPECT_NO_THROW(tap().pressKey(0, QStringLiteral("a")));
    EXPECT_NO_THROW(tap().pressKey(36));
    notifications.connect(monitor);
    tap().pressKey(0, QStringLiteral("b"));
    tap().pressKey(36);
    // The typing is recorded without them.
    EXPECT_EQ(notifications.lines,
        QStringList({QStringLiteral("typed 2"), QStringLiteral("text b"), QStringLiteral("special returnKey")}));
}

// Keys that no observer hears skip the signals. However an observer comes
// (Qt tells the monitor of each connection), and however the one before it
// went, it hears every key typed while it observes: each case starts after
// keys that no one heard.
TEST_F(KeyboardMonitorTest, ObserversConnectedLaterHearEveryKey)
{
    using Heard = QStringList;
    const auto typeHeard = [this] {
        tap().pressKey(0, QStringLiteral("b"));
        tap().pressKey(36);
    };
    // Connections with a receiver, which end with it or, asked to, before.
    const auto observeWithAReceiver = [&](bool disconnects) {
        Heard heard;
        const QObject receiver;
        QObject::connect(&monitor, &KeyboardMonitor::keyPressed, &receiver,
            [&heard](const QString &text) { heard.append(QStringLiteral("text ") + text); });
        QObject::connect(&monitor, &KeyboardMonitor::specialKeyPressed, &receiver,
            [&heard](SpecialKey) { heard.append(QStringLiteral("special")); });
        typeHeard();
        if (disconnects)
            QObject::disconnect(&monitor, nullptr, &receiver, nullptr);
        return heard;
    };
    struct Case
    {
        const char *observer;
        std::function<Heard()> observe;
    };
    const Case cases[] = {
        {"connected with a receiver, gone with it", [&] { return observeWithAReceiver(false); }},
        {"a signal spy",
            [&] {
                QSignalSpy texts(&monitor, &KeyboardMonitor::keyPressed);
                QSignalSpy specials(&monitor, &KeyboardMonitor::specialKeyPressed);
                typeHeard();
                Heard heard;
                for (const QList<QVariant> &text : std::as_const(texts))
                    heard.append(QStringLiteral("text ") + text.constFirst().toString());
                for (qsizetype special = 0; special < specials.size(); ++special)
                    heard.append(QStringLiteral("special"));
                return heard;
            }},
        {"connected with a receiver, disconnected", [&] { return observeWithAReceiver(true); }},
        {"connected again after a disconnection", [&] { return observeWithAReceiver(false); }},
    };
    monitor.startMonitoring();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.observer);
        tap().pressKey(0, QStringLiteral("a"));
        tap().pressKey(36);
        EXPECT_EQ(c.observe(), Heard({QStringLiteral("text b"), QStringLiteral("special")}));
    }
}

TEST(KeyboardMonitorLifetimeTest, DestroyingAMonitoringMonitorReleasesItsTap)
{
    FakeAccessibilityProvider provider;
    provider.trusted = true;
    AccessibilityService accessibility(provider);
    FakeKeyEventTapFactory taps;
    {
        KeyboardMonitor monitor(accessibility, taps.function());
        monitor.startMonitoring();
        ASSERT_TRUE(taps.lastTap);
    }
    EXPECT_FALSE(taps.lastTap);
}

} // namespace
