#include "base/HandlerList.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>

namespace {

// What the first entry's handler does to the list the first time it runs.
enum class Change { EndsItself, EndsTheOther, AddsAThird, IsAddedAgain, EndsItselfInANestedCall };

struct ChangeRow
{
    const char *name;
    Change change;
    // Two calls, split by "|": each entry's name as it is called, and "~"
    // and its name where it is destroyed.
    const char *expected;

    friend void PrintTo(const ChangeRow &row, std::ostream *out) { *out << row.name; }
};

// An entry notes when it is destroyed: a handler ended while it runs must
// outlive its call.
struct NotedEntry
{
    std::string name;
    std::function<void()> handler;
    std::string *log = nullptr;

    NotedEntry(std::string name, std::function<void()> handler, std::string *log)
        : name(std::move(name))
        , handler(std::move(handler))
        , log(log)
    { }
    NotedEntry(NotedEntry &&other) noexcept
        : name(std::move(other.name))
        , handler(std::move(other.handler))
        , log(std::exchange(other.log, nullptr))
    { }
    NotedEntry &operator=(NotedEntry &&) = delete;
    ~NotedEntry()
    {
        if (log)
            *log += " ~" + name;
    }
};

// Entries "1" and "2" under keys 1 and 2; the first call of "1" makes the
// row's change.
class HandlerListTest : public ::testing::TestWithParam<ChangeRow>
{
protected:
    void add(int key, std::string name, std::function<void()> change = {})
    {
        handlers.add(key,
            NotedEntry(
                name,
                [this, name, change = std::move(change)] {
                    log += " " + name;
                    if (change && !std::exchange(changed, true))
                        change();
                },
                &log));
    }

    void callAll()
    {
        handlers.callEach([](const NotedEntry &entry) { entry.handler(); });
    }

    // Before the list: its entries note their end in it.
    std::string log;
    HandlerList<int, NotedEntry> handlers;
    bool changed = false;
};

TEST_P(HandlerListTest, EntriesChangedDuringACallOutliveItAndTakeEffectAfter)
{
    add(1, "1", [this] {
        switch (GetParam().change) {
        case Change::EndsItself:
            handlers.end(1);
            break;
        case Change::EndsTheOther:
            handlers.end(2);
            break;
        case Change::AddsAThird:
            add(3, "3");
            break;
        case Change::IsAddedAgain:
            add(1, "1'");
            break;
        case Change::EndsItselfInANestedCall:
            handlers.callEach([this](const NotedEntry &entry) {
                if (entry.name == "2")
                    handlers.end(1);
            });
            break;
        }
    });
    add(2, "2");
    callAll();
    log += " |";
    callAll();
    EXPECT_EQ(log, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Changes, HandlerListTest,
    ::testing::Values(ChangeRow {"EndsItself", Change::EndsItself, " 1 2 ~1 | 2"},
        // "2" was chosen for the call before it ended, and is not called.
        ChangeRow {"EndsTheOther", Change::EndsTheOther, " 1 ~2 | 1"},
        ChangeRow {"AddsAThird", Change::AddsAThird, " 1 2 | 1 2 3"},
        // The new entry takes the old one's place.
        ChangeRow {"IsAddedAgain", Change::IsAddedAgain, " 1 2 ~1 | 1' 2"},
        // Not destroyed when the inner call returns: the outer one still runs it.
        ChangeRow {"EndsItselfInANestedCall", Change::EndsItselfInANestedCall, " 1 2 ~1 | 2"}),
    [](const ::testing::TestParamInfo<ChangeRow> &info) { return std::string(info.param.name); });

TEST(HandlerListPickTest, OnlyTheEntriesPickedAreCalled)
{
    HandlerList<int, int> handlers;
    for (int key : {1, 2, 3})
        handlers.add(key, key * 10);
    std::string called;
    handlers.callEach([](int entry) { return entry != 20; }, [&](int entry) { called += std::to_string(entry) + " "; });
    EXPECT_EQ(called, "10 30 ");
    EXPECT_EQ(handlers.find(2) ? *handlers.find(2) : 0, 20);
    handlers.end(2);
    EXPECT_EQ(handlers.find(2), nullptr);
}

} // namespace
