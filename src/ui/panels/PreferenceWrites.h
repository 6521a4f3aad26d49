#pragma once

#include "model/AppSettings.h"
#include "storage/SettingsStore.h"

#include <QString>

#include <optional>

class LoginItem;

// How the preferences change the one settings record: always by assigning a
// whole changed copy, which the store then saves after its delay or, where
// asked, at once.
namespace PreferenceWrites {

// A switch's own write: the field changes and the record is kept reachable
// (tray item or taskbar entry), as every switch of the preferences does.
void setSwitch(SettingsStore &store, bool AppSettings::*field, bool value);

// A picker's or text field's plain write: only that field changes.
template <typename Value>
void setField(SettingsStore &store, Value AppSettings::*field, const Value &value,
    SettingsStore::Write write = SettingsStore::Write::Debounced);

// "Launch at Login": the record takes the value, then the login item follows.
// When the login item cannot follow, the record takes the login item's real
// state instead and the sentence to show is returned.
std::optional<QString> setLaunchAtLogin(SettingsStore &store, LoginItem &loginItem, bool enabled);

// After a record was replaced as a whole (reset, restored backup): makes the
// login item follow a changed launchAtLogin the same way; none when nothing
// needed to change or it went well.
std::optional<QString> followLaunchAtLogin(SettingsStore &store, LoginItem &loginItem, const AppSettings &previous);

} // namespace PreferenceWrites
