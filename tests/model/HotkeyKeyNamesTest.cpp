#include "model/HotkeyKeyNames.h"

#include <gtest/gtest.h>

namespace {

TEST(HotkeyKeyNames, GivesTheUsKeyOfEachName)
{
    const std::pair<QString, std::optional<quint16>> cases[] = {
        {QStringLiteral("a"), 0},
        {QStringLiteral("s"), 1},
        {QStringLiteral("z"), 6},
        {QStringLiteral("1"), 18},
        {QStringLiteral("5"), 23},
        {QStringLiteral("6"), 22},
        {QStringLiteral("0"), 29},
        {QStringLiteral("-"), 27},
        {QStringLiteral("="), 24},
        {QStringLiteral("\\"), 42},
        {QStringLiteral("'"), 39},
        {QStringLiteral("`"), 50},
        {QStringLiteral("space"), 49},
        {QStringLiteral("return"), 36},
        {QStringLiteral("tab"), 48},
        {QStringLiteral("escape"), 53},
        {QStringLiteral("f1"), 122},
        {QStringLiteral("f2"), 120},
        {QStringLiteral("f5"), 96},
        {QStringLiteral("f12"), 111},
        // case does not matter; synonyms and shifted symbols name their keys
        {QStringLiteral("T"), 17},
        {QStringLiteral("F5"), 96},
        {QStringLiteral("Space"), 49},
        {QStringLiteral("Enter"), 36},
        {QStringLiteral("ESC"), 53},
        {QStringLiteral("!"), 18},
        {QStringLiteral("\""), 39},
        {QStringLiteral("~"), 50},
        {QStringLiteral("?"), 44},
        // a letter decides by its first scalar, even with a mark after it
        {QStringLiteral("e\u0301"), 14},
        {QStringLiteral("\u00E9"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("f13"), std::nullopt},
        {QStringLiteral("f0"), std::nullopt},
        {QStringLiteral("f01"), std::nullopt},
        {QStringLiteral("home"), std::nullopt},
        {QStringLiteral("ab"), std::nullopt},
        {QStringLiteral(" "), std::nullopt},
    };
    for (const auto &[name, code] : cases)
        EXPECT_EQ(HotkeyKeyNames::keyCode(name), code) << name.toStdString();
}

TEST(HotkeyKeyNames, ReverseTableHoldsEverySupportedNameOnce)
{
    const QStringList &names = HotkeyKeyNames::supportedKeyNames();
    ASSERT_EQ(names.size(), 63);
    EXPECT_EQ(names.first(), QStringLiteral("a"));
    EXPECT_EQ(names.last(), QStringLiteral("f12"));

    const QHash<quint16, QString> &byCode = HotkeyKeyNames::keyNamesByKeyCode();
    EXPECT_EQ(byCode.size(), 63);
    for (const QString &name : names)
        EXPECT_EQ(byCode.value(HotkeyKeyNames::keyCode(name).value()), name);
    EXPECT_EQ(byCode.value(36), QStringLiteral("return"));
    EXPECT_EQ(byCode.value(53), QStringLiteral("escape"));
    EXPECT_FALSE(byCode.contains(105)); // F13
}

} // namespace
