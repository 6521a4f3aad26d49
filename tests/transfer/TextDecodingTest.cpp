#include "transfer/TextDecoding.h"

#include <gtest/gtest.h>

TEST(TextDecodingTest, RefusesBytesTheEncodingDoesNotDefine)
{
    EXPECT_EQ(TextDecoding::decode("caf\xc3\xa9", "UTF-8"), QStringLiteral("café"));
    EXPECT_FALSE(TextDecoding::decode("caf\xe9", "UTF-8"));
    EXPECT_EQ(TextDecoding::decode("caf\x8e", "macintosh"), QStringLiteral("café"));
    EXPECT_FALSE(TextDecoding::decode(QByteArray("a\0", 2).left(1) + "\xD8", "UTF-16LE"));
}

TEST(TextDecodingTest, TriesUtf16OnlyWithAByteOrderMarkOrNulBytes)
{
    // Mac Roman text has no NUL bytes: it must not turn into CJK through UTF-16.
    const QByteArray macRoman("Caf\x8e\tna\x95ve\n");
    EXPECT_EQ(TextDecoding::likelyUtf16(macRoman), nullptr);
    const auto legacy = [](const QByteArray &bytes) {
        const auto decoded = TextDecoding::decodeLegacyText(bytes);
        return decoded ? std::pair(decoded->text, decoded->guessedEncoding.value_or(QStringLiteral("-")))
                       : std::pair(QStringLiteral("(none)"), QString());
    };
    EXPECT_EQ(legacy(macRoman), std::pair(QStringLiteral("Café\tnaïve\n"), QStringLiteral("Mac OS Roman")));

    const QByteArray withBom("\xFF\xFE"
                             "a\0\t\0",
        6);
    EXPECT_EQ(legacy(withBom), std::pair(QStringLiteral("a\t"), QStringLiteral("-")));
    const QByteArray bigEndian("\0a\0\t", 4);
    EXPECT_EQ(legacy(bigEndian), std::pair(QStringLiteral("a\t"), QStringLiteral("-")));
    EXPECT_EQ(legacy("caf\xc3\xa9"), std::pair(QStringLiteral("café"), QStringLiteral("-")));
    EXPECT_EQ(legacy(QByteArray()), std::pair(QStringLiteral("(none)"), QString()));
}
