#include "base/CountedNoun.h"

#include <gtest/gtest.h>

TEST(CountedNounTest, OneTakesTheSingularEveryOtherCountThePlural)
{
    const struct
    {
        qsizetype count;
        const char *expected;
    } cases[] = {{0, "0 versions"}, {1, "1 version"}, {2, "2 versions"}, {21, "21 versions"}};
    for (const auto &test : cases)
        EXPECT_EQ(countedNoun(test.count, u"version", u"versions"), QString::fromUtf8(test.expected)) << test.count;
}
