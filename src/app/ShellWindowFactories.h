#pragma once

#include "app/WidgetShellWindows.h"

// The views the shell opens as its windows. The library window, the
// preferences and the menu-bar panel replace their placeholders in this
// one place as they are built.
WidgetShellWindows::Factories shellWindowFactories();
