#include "expansion/RegexMatchCache.h"

#include <gtest/gtest.h>

namespace {

using Key = RegexMatchCache::Key;

Key numbered(int i)
{
    return {QStringLiteral("p%1").arg(i), false};
}

TEST(RegexMatchCacheTest, DropsTheLeastRecentlyUsedBeyondItsCapacity)
{
    RegexMatchCache cache;
    for (int i = 0; i < RegexMatchCache::capacity; ++i)
        ASSERT_TRUE(cache.entry(numbered(i)));
    cache.entry(numbered(0)); // used again: now the most recent

    cache.entry(numbered(RegexMatchCache::capacity));

    const QList<Key> keys = cache.keys();
    EXPECT_EQ(keys.size(), RegexMatchCache::capacity);
    EXPECT_EQ(keys.first(), numbered(2)) << "p1 was the least recently used and is gone";
    EXPECT_EQ(keys.at(keys.size() - 2), numbered(0));
    EXPECT_FALSE(keys.contains(numbered(1)));
}

TEST(RegexMatchCacheTest, TheCaseFlagMakesASecondEntryAndMatchesIgnoringCase)
{
    RegexMatchCache cache;
    RegexMatchCache::Entry *sensitive = cache.entry({QStringLiteral("abc"), false});
    RegexMatchCache::Entry *insensitive = cache.entry({QStringLiteral("abc"), true});
    ASSERT_TRUE(sensitive && insensitive);

    EXPECT_NE(sensitive, insensitive);
    EXPECT_FALSE(IcuRegex::firstMatchGroups(*sensitive->matcher, u"ABC", {}, 0));
    EXPECT_TRUE(IcuRegex::firstMatchGroups(*insensitive->matcher, u"ABC", {}, 0));
}

TEST(RegexMatchCacheTest, APatternTheWrapperWouldAcceptStillDoesNotCompile)
{
    RegexMatchCache cache;
    EXPECT_FALSE(cache.entry({QStringLiteral("a)|(b"), false}));
    EXPECT_EQ(cache.keys().size(), 1) << "the failure is remembered";
}

TEST(RegexMatchCacheTest, WarmingNeverReplacesACachedExpression)
{
    RegexMatchCache cache;
    RegexMatchCache::Entry *cached = cache.entry(numbered(1));
    cache.entry(numbered(2));

    cache.installPrewarmed(
        {{numbered(1), RegexMatchCache::compile(numbered(1))}, {numbered(3), RegexMatchCache::compile(numbered(3))}},
        cache.prewarmGeneration());

    EXPECT_EQ(cache.keys(), (QList<Key> {numbered(1), numbered(2), numbered(3)}));
    EXPECT_EQ(cache.entry(numbered(1)), cached);
}

} // namespace
