#include "DesktopTest.h"
#include "testsupport/TypingTarget.h"

#include "expansion/AccessibilityService.h"
#include "expansion/KeyboardMonitor.h"
#include "platform/linux/AtspiAccessibilityProvider.h"
#include "platform/linux/X11InputRecording.h"
#include "platform/linux/X11KeyEventTap.h"
#include "testsupport/EventLoopWait.h"

#include <QMetaEnum>

namespace {

using SpecialKey = KeyboardMonitor::SpecialKey;

QString specialLine(SpecialKey key)
{
    return QStringLiteral("special ") + QString::fromLatin1(QMetaEnum::fromType<SpecialKey>().valueToKey(int(key)));
}

// What the monitor should report for typed text: each character as text,
// a space as the space key.
QStringList linesForText(const QString &text)
{
    QStringList lines;
    for (const QChar character : text)
        lines.append(character == u' ' ? specialLine(SpecialKey::space) : QStringLiteral("text ") + character);
    return lines;
}

// Types into the typing target with xdotool under a keyboard layout and
// follows what the keyboard monitor reports, one line per notification.
class KeyboardMonitorEndToEndTest : public DesktopTest
{
protected:
    // The layout is set before the tap starts, so that the tap reads it at
    // once rather than after the display's change notice.
    void start(const QString &layout)
    {
        run(QStringLiteral("setxkbmap"), {layout});
        provider = std::make_unique<AtspiAccessibilityProvider>();
        provider->requestTrust();
        ASSERT_TRUE(waitUntil([&] { return provider->isTrusted(); })) << "accessibility did not turn on";
        accessibility = std::make_unique<AccessibilityService>(*provider);
        monitor = std::make_unique<KeyboardMonitor>(*accessibility, [] { return X11KeyEventTap::create(X11InputRecording::create()); });
        monitor->setOnKeyPress([this](const QString &text) { lines.append(QStringLiteral("text ") + text); });
        monitor->setOnSpecialKey([this](SpecialKey key) { lines.append(specialLine(key)); });
        monitor->startMonitoring();
        ASSERT_TRUE(monitor->isMonitoring());
        target = std::make_unique<TypingTarget>(session);
        ASSERT_TRUE(target->startFailure().isEmpty()) << target->startFailure().toStdString();
        ASSERT_TRUE(target->focus(QStringLiteral("textField")));
    }

    void TearDown() override
    {
        if (!IsSkipped())
            session.run(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
    }

    void xdotool(const QStringList &arguments) { run(QStringLiteral("xdotool"), arguments); }

    // Waits until the monitor reported `count` lines, then presses Down as a
    // mark and waits for it: a line that should not come would have come
    // before the mark. The mark's line is left out.
    QStringList reported(qsizetype count)
    {
        waitUntil([&] { return lines.size() >= count; });
        const qsizetype before = lines.size();
        const QString mark = specialLine(SpecialKey::arrowDown);
        xdotool({QStringLiteral("key"), QStringLiteral("Down")});
        EXPECT_TRUE(waitUntil([&] { return lines.size() > before && lines.last() == mark; })) << "the mark never came";
        QStringList seen = lines;
        if (!seen.isEmpty() && seen.last() == mark)
            seen.removeLast();
        return seen;
    }

    std::unique_ptr<AtspiAccessibilityProvider> provider;
    std::unique_ptr<AccessibilityService> accessibility;
    std::unique_ptr<KeyboardMonitor> monitor;
    std::unique_ptr<TypingTarget> target;
    QStringList lines;
};

struct TypingCase
{
    const char *layout;
    const char *text;
};

class KeyboardMonitorTypingTest : public KeyboardMonitorEndToEndTest, public ::testing::WithParamInterface<TypingCase>
{ };

TEST_P(KeyboardMonitorTypingTest, TypedCharactersArriveInOrderAsTheApplicationGetsThem)
{
    start(QString::fromLatin1(GetParam().layout));
    if (HasFatalFailure())
        return;
    const QString text = QString::fromUtf8(GetParam().text);

    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), text});

    EXPECT_EQ(reported(text.size()), linesForText(text));
    EXPECT_TRUE(target->waitForText(QStringLiteral("textField"), text))
        << target->text(QStringLiteral("textField")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Layouts, KeyboardMonitorTypingTest,
    ::testing::Values(TypingCase {"us", "Hello, World! {x=1}"}, TypingCase {"de", "zY @\u00f6\u00c4\u00df{x}"}),
    [](const auto &info) { return std::string(info.param.layout); });

// xdotool types a dead key through a key it maps for the moment, so this
// also follows keymap changes between the keys of one sequence.
TEST_F(KeyboardMonitorEndToEndTest, DeadKeysComposeWithTheNextKey)
{
    start(QStringLiteral("de"));
    if (HasFatalFailure())
        return;

    xdotool({QStringLiteral("key"), QStringLiteral("dead_circumflex"), QStringLiteral("a"),
        QStringLiteral("dead_acute"), QStringLiteral("shift+e")});

    EXPECT_EQ(reported(2), (QStringList {QStringLiteral("text \u00e2"), QStringLiteral("text \u00c9")}));
    EXPECT_TRUE(target->waitForText(QStringLiteral("textField"), QStringLiteral("\u00e2\u00c9")))
        << target->text(QStringLiteral("textField")).toStdString();
}

TEST_F(KeyboardMonitorEndToEndTest, CommandChordsAndSpecialKeysArriveAsTheirSignals)
{
    start(QStringLiteral("us"));
    if (HasFatalFailure())
        return;

    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c"), QStringLiteral("alt+e"), QStringLiteral("super+r"),
        QStringLiteral("ctrl+Return"), QStringLiteral("shift+Tab"), QStringLiteral("Return"),
        QStringLiteral("KP_Enter"), QStringLiteral("BackSpace"), QStringLiteral("Delete"), QStringLiteral("Escape"),
        QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Up"), QStringLiteral("Down"),
        QStringLiteral("shift+space"), QStringLiteral("F5"), QStringLiteral("Home"), QStringLiteral("ctrl+shift"),
        QStringLiteral("End")});

    EXPECT_EQ(reported(18),
        (QStringList {specialLine(SpecialKey::escape), specialLine(SpecialKey::escape), specialLine(SpecialKey::escape),
            specialLine(SpecialKey::escape), specialLine(SpecialKey::tab), specialLine(SpecialKey::returnKey),
            specialLine(SpecialKey::returnKey), specialLine(SpecialKey::backspace), specialLine(SpecialKey::deleteKey),
            specialLine(SpecialKey::escape), specialLine(SpecialKey::arrowLeft), specialLine(SpecialKey::arrowRight),
            specialLine(SpecialKey::arrowUp), specialLine(SpecialKey::arrowDown), specialLine(SpecialKey::space),
            specialLine(SpecialKey::escape), specialLine(SpecialKey::escape), specialLine(SpecialKey::escape)}))
        << "F5, Home and End type nothing and reset; Shift pressed while Control is held reports nothing";
}

TEST_F(KeyboardMonitorEndToEndTest, AStoppedMonitorHearsNothingAndAFreshStartHearsAgain)
{
    start(QStringLiteral("us"));
    if (HasFatalFailure())
        return;

    monitor->stopMonitoring();
    xdotool({QStringLiteral("type"), QStringLiteral("a")});
    ASSERT_TRUE(target->waitForText(QStringLiteral("textField"), QStringLiteral("a")));
    monitor->startMonitoring();
    ASSERT_TRUE(monitor->isMonitoring());
    xdotool({QStringLiteral("type"), QStringLiteral("b")});

    EXPECT_EQ(reported(1), QStringList {QStringLiteral("text b")});
}

} // namespace
