#include "ui/panels/PreferenceWrites.h"

#include "platform/LoginItem.h"
#include "storage/SettingsStore.h"

#include <QCoreApplication>

namespace PreferenceWrites {

void setSwitch(SettingsStore &store, bool AppSettings::*field, bool value)
{
    AppSettings changed = store.settings();
    changed.*field = value;
    changed.ensureReachable();
    store.setSettings(changed);
}

template <typename Value>
void setField(SettingsStore &store, Value AppSettings::*field, const Value &value, SettingsStore::Write write)
{
    AppSettings changed = store.settings();
    changed.*field = value;
    store.setSettings(changed, write);
}

template void setField(SettingsStore &, bool AppSettings::*, const bool &, SettingsStore::Write);
template void setField(SettingsStore &, QString AppSettings::*, const QString &, SettingsStore::Write);
template void setField(SettingsStore &, ExpansionSound AppSettings::*, const ExpansionSound &, SettingsStore::Write);
template void setField(
    SettingsStore &, NotificationStyle AppSettings::*, const NotificationStyle &, SettingsStore::Write);
template void setField(SettingsStore &, TriggerMode AppSettings::*, const TriggerMode &, SettingsStore::Write);
template void setField(SettingsStore &, CaseSensitivity AppSettings::*, const CaseSensitivity &, SettingsStore::Write);
template void setField(SettingsStore &, AIProvider AppSettings::*, const AIProvider &, SettingsStore::Write);

namespace {

std::optional<QString> applyToLoginItem(SettingsStore &store, LoginItem &loginItem, bool enabled)
{
    const std::optional<QString> failure = loginItem.setEnabled(enabled);
    if (!failure)
        return std::nullopt;
    // The switch must not claim a login item that is not there (or is).
    setSwitch(store, &AppSettings::launchAtLogin, loginItem.isEnabled());
    return QCoreApplication::translate("Preferences", "Failed to update launch at login: %1").arg(*failure);
}

} // namespace

std::optional<QString> setLaunchAtLogin(SettingsStore &store, LoginItem &loginItem, bool enabled)
{
    setSwitch(store, &AppSettings::launchAtLogin, enabled);
    return applyToLoginItem(store, loginItem, enabled);
}

std::optional<QString> followLaunchAtLogin(SettingsStore &store, LoginItem &loginItem, const AppSettings &previous)
{
    const bool wanted = store.settings().launchAtLogin;
    if (wanted == previous.launchAtLogin)
        return std::nullopt;
    return applyToLoginItem(store, loginItem, wanted);
}

} // namespace PreferenceWrites
