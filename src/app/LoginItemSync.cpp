#include "app/LoginItemSync.h"

#include "platform/LoginItem.h"
#include "storage/SettingsStore.h"

namespace LoginItemSync {

QCoro::Task<> matchSetting(SettingsStore &settings, LoginItem &item)
{
    co_await settings.waitUntilHydrated();
    const bool wanted = settings.settings().launchAtLogin;
    if (item.isEnabled() != wanted)
        item.setEnabled(wanted);
}

} // namespace LoginItemSync
