#include "app/LoginItemSync.h"

#include "platform/fake/FakeLoginItem.h"
#include "storage/PersistenceService.h"
#include "storage/SettingsStore.h"

#include "testsupport/IsolatedDataTest.h"
#include "testsupport/RunTask.h"

namespace {

struct LoginCase
{
    const char *name;
    bool setting;
    bool registered;
    QList<bool> requested;
};

// The desktop is asked to change only when it differs from the loaded setting.
class LoginItemSyncTest : public IsolatedDataTest, public ::testing::WithParamInterface<LoginCase>
{ };

TEST_P(LoginItemSyncTest, ChangesTheLoginItemOnlyWhenItDiffersFromTheLoadedSetting)
{
    AppSettings onDisk;
    onDisk.launchAtLogin = GetParam().setting;
    writeFile(dataPath(QStringLiteral("settings.json")), PersistenceService::encode(onDisk));
    PersistenceService persistence;
    SettingsStore settings(persistence);
    FakeLoginItem item;
    item.enabled = GetParam().registered;

    runTask(LoginItemSync::matchSetting(settings, item));

    EXPECT_EQ(item.requested, GetParam().requested);
}

INSTANTIATE_TEST_SUITE_P(States, LoginItemSyncTest,
    ::testing::Values(LoginCase {"WantedAndMissing", true, false, {true}},
        LoginCase {"UnwantedAndPresent", false, true, {false}}, LoginCase {"WantedAndPresent", true, true, {}},
        LoginCase {"UnwantedAndMissing", false, false, {}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
