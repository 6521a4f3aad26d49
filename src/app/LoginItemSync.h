#pragma once

#include <QCoro/QCoroTask>

class LoginItem;
class SettingsStore;

namespace LoginItemSync {

// Once the settings have loaded, registers or unregisters launch at login
// when the setting and the desktop differ. A registration that failed at the
// last start is tried again here.
QCoro::Task<> matchSetting(SettingsStore &settings, LoginItem &item);

} // namespace LoginItemSync
