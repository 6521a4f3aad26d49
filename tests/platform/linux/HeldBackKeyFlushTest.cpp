#include "platform/linux/HeldBackKeyFlush.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpontaneKeyEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

std::unique_ptr<QKeyEvent> keyEvent(QEvent::Type type, const QString &text, bool spontaneous)
{
    auto key = std::make_unique<QKeyEvent>(type, Qt::Key_A + (text.front().unicode() - u'a'), Qt::NoModifier, text);
    if (spontaneous)
        QSpontaneKeyEvent::setSpontaneous(key.get());
    return key;
}

// Stands for a filter that takes key events for itself, the way the
// shortcut recorder takes the key it records: the first event of each of
// its types, then no more.
class Swallower final : public QObject
{
public:
    Swallower(QObject *watched, std::vector<QEvent::Type> types)
        : m_types(std::move(types))
    {
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        const auto type = std::find(m_types.begin(), m_types.end(), event->type());
        if (type == m_types.end())
            return false;
        m_types.erase(type);
        return true;
    }

private:
    std::vector<QEvent::Type> m_types;
};

// Stands for Qt's AT-SPI bridge: an application filter that takes every
// spontaneous key and posts a copy back once the registry has answered.
class FakeBridge final : public QObject
{
public:
    FakeBridge() { qApp->installEventFilter(this); }

    bool eventFilter(QObject *target, QEvent *event) override
    {
        if (!event->spontaneous() || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        const auto &key = static_cast<const QKeyEvent &>(*event);
        m_heldBack.emplace_back(target,
            std::make_unique<QKeyEvent>(key.type(), key.key(), key.modifiers(), key.nativeScanCode(),
                key.nativeVirtualKey(), key.nativeModifiers(), key.text(), key.isAutoRepeat(), key.count()));
        return true;
    }

    // What the registry's answers release, in the order asked.
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QKeyEvent>>> takeAnswers()
    {
        return std::exchange(m_heldBack, {});
    }

private:
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QKeyEvent>>> m_heldBack;
};

// Events go through Qt's real delivery, wrapped the way the application's
// notify() wraps it; the flush's own filter is installed first, as in the
// application, and every other filter after it.
class HeldBackKeyFlushTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        field.show();
        field.setFocus();
        window = field.windowHandle();
        ASSERT_TRUE(window);
    }

    void deliver(QObject *receiver, QEvent *event)
    {
        if (flush.beforeDelivery(receiver, event))
            qApp->notify(receiver, event);
        flush.afterDelivery(receiver, event);
    }

    // A key pressed and released on the keyboard.
    void type(const QString &text)
    {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            deliver(window, keyEvent(type, text, true).get());
    }

    void answer()
    {
        for (const auto &[target, copy] : bridge->takeAnswers()) {
            if (target)
                deliver(target, copy.get());
        }
    }

    // The bridge has been seen giving keys back: "x" typed and answered.
    void typeThroughTheBridge()
    {
        type(QStringLiteral("x"));
        answer();
        ASSERT_EQ(field.text(), QStringLiteral("x"));
    }

    void click()
    {
        QMouseEvent press(
            QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QSpontaneKeyEvent::setSpontaneous(&press);
        EXPECT_TRUE(flush.beforeDelivery(window, &press));
    }

    HeldBackKeyFlush flush;
    QLineEdit field;
    QWindow *window = nullptr;
    std::unique_ptr<FakeBridge> bridge = std::make_unique<FakeBridge>();
};

// What comes before the bridge has answered delivers the held-back keys to their
// field first; the bridge's copies, coming back later, are dropped.
TEST_F(HeldBackKeyFlushTest, HeldBackKeysReachTheirFieldBeforeAClickOrAShortcut)
{
    typeThroughTheBridge();
    struct Case
    {
        const char *name;
        std::function<void()> interrupt;
    };
    const Case cases[] = {
        {"click", [this] { click(); }},
        {"shortcut",
            [this] {
                QObject shortcutOwner;
                QShortcutEvent shortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), 0);
                EXPECT_TRUE(flush.beforeDelivery(&shortcutOwner, &shortcut));
            }},
    };
    for (const Case &each : cases) {
        field.setText(QStringLiteral("x"));
        type(QStringLiteral("a"));
        type(QStringLiteral("b"));
        EXPECT_EQ(field.text(), QStringLiteral("x")) << each.name;
        each.interrupt();
        EXPECT_EQ(field.text(), QStringLiteral("xab")) << each.name;
        answer();
        EXPECT_EQ(field.text(), QStringLiteral("xab")) << each.name << ": the bridge's copies are dropped";
    }
}

struct NotHeldBackCase
{
    const char *name;
    // Makes the bridge and the filters as the case needs them.
    std::function<std::unique_ptr<QObject>(HeldBackKeyFlushTest &)> arrange;
    QString expected;
};

class HeldBackKeyFlushNotHeldBackTest : public HeldBackKeyFlushTest,
                                        public ::testing::WithParamInterface<NotHeldBackCase>
{ };

// A key that the bridge did not hold back is never typed again by a click: not
// one that reached the field, nor one a filter took for itself.
TEST_P(HeldBackKeyFlushNotHeldBackTest, IsNeverTypedAgainByAClick)
{
    const std::unique_ptr<QObject> filter = GetParam().arrange(*this);
    type(QStringLiteral("a"));
    if (bridge)
        answer();
    click();
    EXPECT_EQ(field.text(), GetParam().expected);
}

const std::vector<QEvent::Type> pressAndRelease {QEvent::KeyPress, QEvent::KeyRelease};

INSTANTIATE_TEST_SUITE_P(Keys, HeldBackKeyFlushNotHeldBackTest,
    ::testing::Values(NotHeldBackCase {"ReachedTheField",
                          [](HeldBackKeyFlushTest &test) -> std::unique_ptr<QObject> {
                              test.typeThroughTheBridge();
                              test.bridge.reset();
                              return nullptr;
                          },
                          QStringLiteral("xa")},
        NotHeldBackCase {"TakenByAFilterOfTheWindow",
            [](HeldBackKeyFlushTest &test) -> std::unique_ptr<QObject> {
                test.typeThroughTheBridge();
                test.bridge.reset();
                return std::make_unique<Swallower>(test.window, pressAndRelease);
            },
            QStringLiteral("x")},
        // The shortcut recorder's way: its application filter, installed
        // after the bridge's, takes the press; the release goes on to the
        // bridge, which gives it back.
        NotHeldBackCase {"TakenByAnApplicationFilterBeforeTheBridge",
            [](HeldBackKeyFlushTest &test) -> std::unique_ptr<QObject> {
                test.typeThroughTheBridge();
                return std::make_unique<Swallower>(qApp, std::vector {QEvent::KeyPress});
            },
            QStringLiteral("x")},
        NotHeldBackCase {"TakenByAnApplicationFilterWithoutABridge",
            [](HeldBackKeyFlushTest &test) -> std::unique_ptr<QObject> {
                test.bridge.reset();
                return std::make_unique<Swallower>(qApp, pressAndRelease);
            },
            QString()}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
