#include "app/VerbatixUpdaterDelegate.h"

#include "LifecycleFakes.h"
#include "platform/fake/FakeUpdater.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/LogCapture.h"
#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

class VerbatixUpdaterDelegateTest : public ::testing::Test
{
protected:
    VerbatixUpdaterDelegateTest()
        : delegate([this] { fake.calls.append(QStringLiteral("stopExpansion")); }, fake.make().library)
    {
        updater.setDelegate(&delegate);
    }

    CallLoggingDependencies fake;
    VerbatixUpdaterDelegate delegate;
    FakeUpdater updater;
};

TEST_F(VerbatixUpdaterDelegateTest, RelaunchStopsExpansionAndFlushesBeforeReturning)
{
    fake.failingWrite = LibraryFlush::Step::Settings;
    LogCapture log;
    updater.fireWillRelaunch();
    EXPECT_EQ(fake.calls.first(), QStringLiteral("stopExpansion"));
    EXPECT_EQ(fake.calls.filter(QStringLiteral("save")),
        QStringList({QStringLiteral("saveSnippets"), QStringLiteral("saveGroups"), QStringLiteral("saveSettings"),
            QStringLiteral("saveSnippetVersions")}));
    EXPECT_EQ(log.messages(QStringLiteral("SoftwareUpdate")),
        QStringList({QStringLiteral("Updater: about to relaunch \u2014 final flush."),
            QStringLiteral("Updater pre-relaunch saveSettings failed: disk full")}));
}

TEST_F(VerbatixUpdaterDelegateTest, InstallReturnsAtOnceAndFlushesOnTheNextTurn)
{
    LogCapture log;
    updater.fireWillInstall(QStringLiteral("2.1"));
    EXPECT_TRUE(fake.calls.isEmpty());
    EXPECT_EQ(log.messages(QStringLiteral("SoftwareUpdate")),
        QStringList({QStringLiteral("Updater: will install update 2.1; pausing engine + flushing saves.")}));
    ASSERT_TRUE(waitUntil([&] { return fake.calls.contains(QStringLiteral("saveSnippetVersions")); }));
    EXPECT_EQ(fake.calls.first(), QStringLiteral("stopExpansion"));
}

} // namespace
