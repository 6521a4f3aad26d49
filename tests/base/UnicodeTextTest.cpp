#include "base/UnicodeText.h"

#include <gtest/gtest.h>

namespace {

TEST(UnicodeText, TrimsEveryWhiteSpaceCharacter)
{
    // NBSP, ideographic space, line separator and tabs are all White_Space;
    // the zero-width space is not.
    EXPECT_EQ(UnicodeText::trimmedWhitespace(QStringLiteral("\u00A0\u3000\t x y\u2028\n")), QStringLiteral("x y"));
    EXPECT_EQ(UnicodeText::trimmedWhitespace(QStringLiteral("\u200Bx")), QStringLiteral("\u200Bx"));
    EXPECT_EQ(UnicodeText::trimmedWhitespace(QStringLiteral(" \u3000 ")), QString());
    EXPECT_EQ(UnicodeText::trimmedWhitespace(QStringLiteral("\U0001F600 ")), QStringLiteral("\U0001F600"));
}

TEST(UnicodeText, RecognisesControlCharacters)
{
    EXPECT_TRUE(UnicodeText::isControl(U'\t'));
    EXPECT_TRUE(UnicodeText::isControl(U'\x7F'));
    EXPECT_TRUE(UnicodeText::isControl(U'\x85'));
    EXPECT_FALSE(UnicodeText::isControl(U'a'));
    EXPECT_FALSE(UnicodeText::isControl(U'\u200B')); // a format character, not a control
    EXPECT_TRUE(UnicodeText::containsControl(QStringLiteral("ab\x01")));
    EXPECT_FALSE(UnicodeText::containsControl(QStringLiteral(";sig")));
}

TEST(UnicodeText, ComparesCanonically)
{
    const QString composed = QStringLiteral("caf\u00E9");
    const QString decomposed = QStringLiteral("cafe\u0301");
    EXPECT_NE(composed, decomposed);
    EXPECT_TRUE(UnicodeText::canonicallyEqual(composed, decomposed));
    EXPECT_EQ(UnicodeText::canonicalKey(decomposed), composed);
    EXPECT_FALSE(UnicodeText::canonicallyEqual(composed, QStringLiteral("cafe")));
}

struct CaseMapping
{
    QString text;
    const char *locale;
    QString lower;
    QString upper;
};

TEST(UnicodeText, MapsCaseFullyAndByLocale)
{
    const CaseMapping cases[] = {
        {QStringLiteral("Straße"), "", QStringLiteral("straße"), QStringLiteral("STRASSE")},
        {QStringLiteral("İstanbul"), "tr", QStringLiteral("istanbul"), QStringLiteral("İSTANBUL")},
        {QStringLiteral("Iı"), "tr", QStringLiteral("ıı"), QStringLiteral("II")},
        {QStringLiteral("İ"), "", QStringLiteral("i\u0307"), QStringLiteral("İ")},
        {QStringLiteral("ΌΣΟΣ"), "", QStringLiteral("όσος"), QStringLiteral("ΌΣΟΣ")},
    };
    for (const CaseMapping &c : cases) {
        EXPECT_EQ(UnicodeText::toLower(c.text, c.locale), c.lower) << c.text.toStdString();
        EXPECT_EQ(UnicodeText::toUpper(c.text, c.locale), c.upper) << c.text.toStdString();
    }
}

TEST(UnicodeText, ComparesAndSearchesIgnoringCase)
{
    EXPECT_TRUE(UnicodeText::equalCaseInsensitive(QStringLiteral("STRASSE"), QStringLiteral("straße")));
    EXPECT_TRUE(UnicodeText::equalCaseInsensitive(QStringLiteral("CAFE\u0301"), QStringLiteral("café")));
    EXPECT_LT(UnicodeText::compareCaseInsensitive(QStringLiteral("apple"), QStringLiteral("Banana")), 0);
    EXPECT_TRUE(UnicodeText::containsCaseInsensitive(QStringLiteral("Grüße aus KÖLN"), QStringLiteral("köln")));
    EXPECT_TRUE(UnicodeText::containsCaseInsensitive(QStringLiteral("anything"), QString()));
    EXPECT_FALSE(UnicodeText::containsCaseInsensitive(QStringLiteral("abc"), QStringLiteral("abd")));
}

} // namespace
