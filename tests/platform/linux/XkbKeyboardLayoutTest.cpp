#include "platform/linux/XkbKeyboardLayout.h"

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

TEST(XkbLayoutOfServer, NoDisplayIsNoLayout)
{
    EXPECT_FALSE(XkbKeyboardLayout::fromServer(":12345"));
}

} // namespace
