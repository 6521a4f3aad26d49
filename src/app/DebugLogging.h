#pragma once

class SettingsStore;

// Turns Verbatix's debug lines on while the "Debug Logging" setting is on,
// from now on and at every change. QT_LOGGING_RULES still has the last word.
void followDebugLoggingSetting(SettingsStore &settings);
