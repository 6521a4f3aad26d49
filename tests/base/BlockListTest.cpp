#include "base/BlockList.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// Blocks of three, so that a few records span several.
using Numbers = BlockList<int, 3>;

Numbers numbers(int count)
{
    Numbers list;
    for (int number = 0; number < count; ++number)
        list.append(number);
    return list;
}

std::vector<int> upTo(int count)
{
    std::vector<int> expected(size_t(count), 0);
    std::iota(expected.begin(), expected.end(), 0);
    return expected;
}

std::vector<int> contents(const Numbers &list)
{
    return std::vector<int>(list.begin(), list.end());
}

// Every record by index and in turn, in the order appended.
void expectNumbered(const Numbers &list, int count)
{
    ASSERT_EQ(list.size(), count);
    EXPECT_EQ(list.isEmpty(), count == 0);
    for (int index = 0; index < count; ++index)
        ASSERT_EQ(list[index], index) << index;
    EXPECT_EQ(contents(list), upTo(count));
}

} // namespace

TEST(BlockListTest, TakenBlockByBlockGivesEveryRecordOnceInOrder)
{
    for (const int count : {0, 1, 3, 4, 7}) {
        SCOPED_TRACE(count);
        Numbers list = numbers(count);
        expectNumbered(list, count);
        std::vector<int> taken;
        while (!list.isEmpty()) {
            const QList<int> block = list.takeFirstBlock();
            ASSERT_FALSE(block.isEmpty());
            ASSERT_LE(block.size(), Numbers::blockLength);
            taken.insert(taken.end(), block.cbegin(), block.cend());
            ASSERT_EQ(list.size(), count - qsizetype(taken.size()));
        }
        EXPECT_EQ(taken, upTo(count));
        EXPECT_TRUE(list.takeFirstBlock().isEmpty());
    }
}

// Shortened anywhere, within a block or at its edge, the list goes on
// growing from there with every record where its index says.
TEST(BlockListTest, ShortenedItKeepsTheRecordsBeforeAndGrowsOnFromThere)
{
    for (int length = 0; length <= 7; ++length) {
        SCOPED_TRACE(length);
        Numbers list = numbers(7);
        list.truncate(length);
        expectNumbered(list, length);
        for (int number = length; number < 8; ++number)
            list.append(number);
        expectNumbered(list, 8);
    }
}

TEST(BlockListTest, CopiesShareNothingTheOtherSideChanges)
{
    Numbers list = numbers(5);
    const Numbers copy = list;
    list[4] = 40;
    list.takeFirstBlock();
    list.append(50);
    expectNumbered(copy, 5);
    EXPECT_EQ(contents(list), (std::vector<int> {3, 40, 50}));
}
