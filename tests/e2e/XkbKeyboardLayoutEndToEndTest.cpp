#include "platform/linux/XkbKeyboardLayout.h"

#include "DesktopTest.h"

namespace {

// Virtual key codes by their position on the US keyboard.
constexpr quint16 keyY = 16;
constexpr quint16 keyMinus = 27;

class XkbLayoutOfServer : public DesktopTest
{
protected:
    // The other tests on this desktop type with the US layout.
    void TearDown() override { session.run(QStringLiteral("setxkbmap"), {QStringLiteral("us")}); }

    // Xvfb now and then drops a connection made just as another client
    // leaves, so a failed setxkbmap is tried again; setting a layout twice
    // does no harm.
    void setLayout(const QString &layout)
    {
        QString failure;
        for (int attempt = 0; attempt < 3; ++attempt) {
            failure = session.run(QStringLiteral("setxkbmap"), {layout});
            if (failure.isEmpty())
                return;
        }
        FAIL() << failure.toStdString();
    }
};

TEST_F(XkbLayoutOfServer, FollowsTheServersKeymapAsItChanges)
{
    // Connected first, while no other client has come and gone.
    const auto layout = XkbKeyboardLayout::fromServer();
    ASSERT_TRUE(layout);
    ASSERT_NO_FATAL_FAILURE(setLayout(QStringLiteral("us")));
    EXPECT_EQ(layout->character(keyY), QStringLiteral("y"));

    ASSERT_NO_FATAL_FAILURE(setLayout(QStringLiteral("de")));
    EXPECT_EQ(layout->character(keyY), QStringLiteral("z"));
    EXPECT_EQ(layout->character(keyMinus), QStringLiteral("ß"));

    ASSERT_NO_FATAL_FAILURE(setLayout(QStringLiteral("ru,us")));
    EXPECT_EQ(layout->character(keyY), QStringLiteral("y"));
}

} // namespace
