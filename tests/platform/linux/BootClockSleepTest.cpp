#include "platform/linux/BootClockSleep.h"

#include "testsupport/QtPrinters.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Nothing waits on for minutes for an owner that is gone.
TEST(BootClockSleepTest, EndsAtOnceWithFalseWhenItsOwnerIsDestroyed)
{
    auto owner = std::make_unique<QObject>();
    std::optional<bool> elapsed;
    sleepCountingSuspend(std::chrono::seconds(300), *owner).then([&](bool result) { elapsed = result; });
    EXPECT_FALSE(elapsed.has_value());
    owner.reset();
    ASSERT_TRUE(elapsed.has_value()) << "the sleep goes on";
    EXPECT_FALSE(*elapsed);
}

} // namespace
