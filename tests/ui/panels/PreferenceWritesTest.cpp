#include "PreferencesModelFixture.h"

#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakeUpdater.h"
#include "storage/SettingsStore.h"
#include "testsupport/QtPrinters.h"
#include "ui/panels/PreferenceWrites.h"
#include "ui/panels/UpdateViewModels.h"

#include <gtest/gtest.h>

namespace {

using PreferenceWritesTest = PreferencesModelFixture;

struct VisibilityCase
{
    const char *name;
    bool menuBar;
    bool dock;
    bool AppSettings::*flipped;
    bool expectedMenuBar;
    bool expectedDock;
};

class SwitchVisibilityTest : public PreferencesModelFixture, public ::testing::WithParamInterface<VisibilityCase>
{ };

// Every switch's write keeps the tray item or the taskbar entry.
TEST_P(SwitchVisibilityTest, NeverHidesBoth)
{
    AppSettings start = settings().settings();
    start.showInMenuBar = GetParam().menuBar;
    start.showInDock = GetParam().dock;
    // As a record restored from an old file could hold it.
    settings().setSettings(start);
    PreferenceWrites::setSwitch(settings(), GetParam().flipped, !(start.*GetParam().flipped));
    EXPECT_EQ(settings().settings().showInMenuBar, GetParam().expectedMenuBar);
    EXPECT_EQ(settings().settings().showInDock, GetParam().expectedDock);
}

INSTANTIATE_TEST_SUITE_P(Switches, SwitchVisibilityTest,
    ::testing::Values(
        VisibilityCase {"MenuBarOffWithoutDockStaysOn", true, false, &AppSettings::showInMenuBar, true, false},
        VisibilityCase {"DockOffWithoutMenuBarBringsItBack", false, true, &AppSettings::showInDock, true, false},
        VisibilityCase {"MenuBarOffWithDock", true, true, &AppSettings::showInMenuBar, false, true},
        VisibilityCase {"AnotherSwitchRepairsBothHidden", false, false, &AppSettings::smartCaseEnabled, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PreferenceWritesTest, LaunchAtLoginIsStoredThenAppliedAndAFailureKeepsTheRealState)
{
    FakeLoginItem loginItem;
    EXPECT_EQ(PreferenceWrites::setLaunchAtLogin(settings(), loginItem, true), std::nullopt);
    EXPECT_TRUE(settings().settings().launchAtLogin);
    EXPECT_EQ(loginItem.requested, QList<bool> {true});

    loginItem.failure = QStringLiteral("the autostart folder is read-only");
    EXPECT_EQ(PreferenceWrites::setLaunchAtLogin(settings(), loginItem, false),
        QStringLiteral("Failed to update launch at login: the autostart folder is read-only"));
    EXPECT_TRUE(settings().settings().launchAtLogin) << "still registered, so the switch stays on";
}

TEST_F(PreferenceWritesTest, AReplacedRecordIsFollowedOnlyWhenLaunchAtLoginChanged)
{
    FakeLoginItem loginItem;
    const AppSettings previous = settings().settings();
    AppSettings other = previous;
    other.smartCaseEnabled = true;
    settings().setSettings(other);
    EXPECT_EQ(PreferenceWrites::followLaunchAtLogin(settings(), loginItem, previous), std::nullopt);
    EXPECT_TRUE(loginItem.requested.isEmpty());

    other.launchAtLogin = true;
    settings().setSettings(other);
    EXPECT_EQ(PreferenceWrites::followLaunchAtLogin(settings(), loginItem, previous), std::nullopt);
    EXPECT_TRUE(loginItem.enabled);
}

TEST(UpdateViewModelsTest, TheCheckFollowsTheUpdaterFromCreationOn)
{
    FakeUpdater updater;
    updater.canCheck = true;
    CheckForUpdatesViewModel model(updater);
    EXPECT_TRUE(model.canStartCheck());
    updater.setCanCheck(false);
    EXPECT_FALSE(model.canStartCheck());
}

TEST(UpdateViewModelsTest, TheSettingsAreReadOnceAndWrittenThrough)
{
    FakeUpdater updater;
    updater.checksAutomatically = true;
    UpdateSettingsViewModel model(updater);
    EXPECT_TRUE(model.checksAutomatically());
    EXPECT_FALSE(model.downloadsAutomatically());
    EXPECT_TRUE(updater.checksAutomatically) << "the initial values are not written back";

    model.setChecksAutomatically(false);
    model.setDownloadsAutomatically(true);
    EXPECT_FALSE(updater.checksAutomatically);
    EXPECT_TRUE(updater.downloadsAutomatically);
    EXPECT_FALSE(UpdateSettingsViewModel(updater).checksAutomatically()) << "a new model shows the updater's values";
}

} // namespace
