#pragma once

#include "app/WidgetShellWindows.h"

class LoginItem;
class Updater;

// What the preferences change besides the settings record.
struct ShellWindowsPlatform
{
    LoginItem &loginItem;
    Updater &updater;
};

// The views the shell opens as its windows. The library window and the
// preferences replace their placeholders in this one place as they are
// built; the shell makes the menu-bar panel over its own services.
WidgetShellWindows::Factories shellWindowFactories(ShellWindowsPlatform platform);
