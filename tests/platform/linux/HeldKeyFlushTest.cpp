#include "platform/linux/HeldKeyFlush.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpontaneKeyEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The window delivers events here by hand, the way the application's
// notify() wraps Qt's delivery; the AT-SPI bridge's hold is a key that
// reaches the window and no widget.
class HeldKeyFlushTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        field.show();
        field.setFocus();
        window = field.windowHandle();
        ASSERT_TRUE(window);
    }

    static std::unique_ptr<QKeyEvent> typed(const QString &text, bool spontaneous)
    {
        auto key = std::make_unique<QKeyEvent>(
            QEvent::KeyPress, Qt::Key_A + (text.front().unicode() - u'a'), Qt::NoModifier, text);
        if (spontaneous)
            QSpontaneKeyEvent::setSpontaneous(key.get());
        return key;
    }

    void typeHeldByTheBridge(const QString &text)
    {
        const std::unique_ptr<QKeyEvent> key = typed(text, true);
        ASSERT_TRUE(flush.beforeDelivery(window, key.get()));
        flush.afterDelivery(window, key.get());
    }

    HeldKeyFlush flush;
    QLineEdit field;
    QWindow *window = nullptr;
};

// What comes before the bridge has answered delivers the held keys to their
// field first; the bridge's copies, coming back later, are dropped.
TEST_F(HeldKeyFlushTest, HeldKeysReachTheirFieldBeforeAClickOrAShortcut)
{
    struct Case
    {
        const char *name;
        std::function<std::unique_ptr<QEvent>()> event;
        bool onWindow;
    };
    const Case cases[] = {
        {"click",
            [] {
                auto click = std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QSpontaneKeyEvent::setSpontaneous(click.get());
                return click;
            },
            true},
        {"shortcut",
            [] { return std::make_unique<QShortcutEvent>(QKeySequence(Qt::CTRL | Qt::Key_Return), 0); }, false},
    };
    for (const Case &each : cases) {
        field.clear();
        typeHeldByTheBridge(QStringLiteral("a"));
        typeHeldByTheBridge(QStringLiteral("b"));
        EXPECT_EQ(field.text(), QString()) << each.name;
        QObject shortcutOwner;
        const std::unique_ptr<QEvent> event = each.event();
        EXPECT_TRUE(flush.beforeDelivery(each.onWindow ? static_cast<QObject *>(window) : &shortcutOwner, event.get()));
        EXPECT_EQ(field.text(), QStringLiteral("ab")) << each.name;
        for (const QString &text : {QStringLiteral("a"), QStringLiteral("b")}) {
            const std::unique_ptr<QKeyEvent> copy = typed(text, false);
            EXPECT_FALSE(flush.beforeDelivery(window, copy.get()))
                << each.name << ": the bridge's copy of " << text.toStdString();
        }
    }
}

} // namespace
