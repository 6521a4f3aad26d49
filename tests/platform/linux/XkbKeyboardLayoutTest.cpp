#include "platform/linux/XkbKeyboardLayout.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Virtual key codes by their position on the US keyboard.
constexpr quint16 keyA = 0;
constexpr quint16 keyZ = 6;
constexpr quint16 keyY = 16;
constexpr quint16 keyEquals = 24;
constexpr quint16 keyMinus = 27;
constexpr quint16 keyOpenBracket = 33;
constexpr quint16 keyReturn = 36;
constexpr quint16 keySemicolon = 41;
constexpr quint16 keySpace = 49;
constexpr quint16 keyGrave = 50;
constexpr quint16 keyF5 = 96;
constexpr quint16 keyLeftArrow = 123;

struct LayoutCase
{
    const char *layout;
    quint16 keyCode;
    std::optional<QString> expected;
};

void PrintTo(const LayoutCase &c, std::ostream *out)
{
    *out << c.layout << " key " << c.keyCode;
}

class XkbLayoutByName : public ::testing::TestWithParam<LayoutCase>
{ };

TEST_P(XkbLayoutByName, GivesTheUnmodifiedCharacterOfTheKey)
{
    const LayoutCase &c = GetParam();
    const auto layout = XkbKeyboardLayout::fromNames(c.layout);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->character(c.keyCode), c.expected);
}

INSTANTIATE_TEST_SUITE_P(UsAndGerman, XkbLayoutByName,
    ::testing::Values(LayoutCase {"us", keyY, QStringLiteral("y")}, LayoutCase {"us", keyZ, QStringLiteral("z")},
        LayoutCase {"us", keyGrave, QStringLiteral("`")}, LayoutCase {"us", keySpace, QStringLiteral(" ")},
        LayoutCase {"us", keyReturn, QStringLiteral("\r")}, LayoutCase {"us", keyF5, std::nullopt},
        LayoutCase {"us", keyLeftArrow, std::nullopt},
        // a code that names no key
        LayoutCase {"us", 52, std::nullopt},
        // QWERTZ swaps Y and Z
        LayoutCase {"de", keyY, QStringLiteral("z")}, LayoutCase {"de", keyZ, QStringLiteral("y")},
        LayoutCase {"de", keyMinus, QStringLiteral("ß")}, LayoutCase {"de", keySemicolon, QStringLiteral("ö")},
        LayoutCase {"de", keyOpenBracket, QStringLiteral("ü")},
        // dead keys type their own accent
        LayoutCase {"de", keyGrave, QStringLiteral("^")}, LayoutCase {"de", keyEquals, QStringLiteral("\u00B4")},
        // a Cyrillic first layout gives way to the Latin one
        LayoutCase {"ru,de", keyY, QStringLiteral("z")},
        // without any Latin layout there is no answer
        LayoutCase {"ru", keyA, std::nullopt}));

TEST(XkbLayoutNames, UnknownLayoutIsNoLayout)
{
    EXPECT_FALSE(XkbKeyboardLayout::fromNames("no-such-layout"));
}

// A private X server whose keymap the test sets with setxkbmap.
class XvfbServer
{
public:
    XvfbServer()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty()) {
            m_failure = "Xvfb or setxkbmap is not installed";
            return;
        }
        // Xvfb writes the display number it chose to the given descriptor.
        m_server.start(QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_server.waitForStarted() || !m_server.waitForReadyRead(20000)) {
            m_failure = "Xvfb did not start";
            return;
        }
        m_display = ':' + m_server.readAllStandardOutput().trimmed();
    }

    ~XvfbServer()
    {
        m_server.terminate();
        m_server.waitForFinished();
    }

    const std::string &failure() const { return m_failure; }
    const QByteArray &display() const { return m_display; }

    bool setLayout(const QString &layout) const
    {
        // Xvfb now and then drops a connection made just as another client
        // leaves, so a failed run is tried again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            QProcess setxkbmap;
            setxkbmap.start(QStringLiteral("setxkbmap"),
                            {QStringLiteral("-display"), QString::fromLatin1(m_display), layout});
            if (setxkbmap.waitForFinished() && setxkbmap.exitStatus() == QProcess::NormalExit
                && setxkbmap.exitCode() == 0)
                return true;
        }
        return false;
    }

private:
    QProcess m_server;
    QByteArray m_display;
    std::string m_failure;
};

TEST(XkbLayoutOfServer, FollowsTheServersKeymapAsItChanges)
{
    const XvfbServer server;
    if (!server.failure().empty())
        GTEST_SKIP() << server.failure();
    // Connected first, while no other client has come and gone.
    const auto layout = XkbKeyboardLayout::fromServer(server.display());
    ASSERT_TRUE(layout);
    ASSERT_TRUE(server.setLayout(QStringLiteral("us")));
    EXPECT_EQ(layout->character(keyY), QStringLiteral("y"));

    ASSERT_TRUE(server.setLayout(QStringLiteral("de")));
    EXPECT_EQ(layout->character(keyY), QStringLiteral("z"));
    EXPECT_EQ(layout->character(keyMinus), QStringLiteral("ß"));

    ASSERT_TRUE(server.setLayout(QStringLiteral("ru,us")));
    EXPECT_EQ(layout->character(keyY), QStringLiteral("y"));
}

TEST(XkbLayoutOfServer, NoDisplayIsNoLayout)
{
    EXPECT_FALSE(XkbKeyboardLayout::fromServer(":12345"));
}

} // namespace
