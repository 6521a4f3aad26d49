#include "model/AppSettings.h"

#include "model/StrictJson.h"

namespace {

// A stored name: settings files already written hold the switch under it.
constexpr auto syncEnabledKey = "iCloudSyncEnabled";

template<typename T>
void readIfPresent(const Json &json, const char *key, T &field)
{
    if (std::optional<T> value = StrictJson::optional<T>(json, key))
        field = std::move(*value);
}

} // namespace

void AppSettings::ensureReachable()
{
    if (!showInMenuBar && !showInDock)
        showInMenuBar = true;
}

void to_json(Json &json, const AppSettings &settings)
{
    json = Json{
        {"launchAtLogin", settings.launchAtLogin},
        {"showInMenuBar", settings.showInMenuBar},
        {"showInDock", settings.showInDock},
        {"globalSearchShortcut", settings.globalSearchShortcut},
        {"expansionSound", settings.expansionSound},
        {"notificationStyle", settings.notificationStyle},
        {"defaultTriggerMode", settings.defaultTriggerMode},
        {"defaultCaseSensitivity", settings.defaultCaseSensitivity},
        {"expandInPasswordFields", settings.expandInPasswordFields},
        {syncEnabledKey, settings.syncEnabled},
        {"debugLoggingEnabled", settings.debugLoggingEnabled},
        {"allowSystemWritingTools", settings.allowSystemWritingTools},
        {"aiProvider", settings.aiProvider},
        {"ollamaEndpoint", settings.ollamaEndpoint},
        {"ollamaModel", settings.ollamaModel},
        {"smartCaseEnabled", settings.smartCaseEnabled},
        {"delayAmbiguousExpansions", settings.delayAmbiguousExpansions},
        {"allowURLSchemeExpansion", settings.allowURLSchemeExpansion},
    };
}

void from_json(const Json &json, AppSettings &settings)
{
    JsonFields::requireObject(json, "settings");
    AppSettings read;
    readIfPresent(json, "launchAtLogin", read.launchAtLogin);
    readIfPresent(json, "showInMenuBar", read.showInMenuBar);
    readIfPresent(json, "showInDock", read.showInDock);
    readIfPresent(json, "globalSearchShortcut", read.globalSearchShortcut);
    readIfPresent(json, "expansionSound", read.expansionSound);
    readIfPresent(json, "notificationStyle", read.notificationStyle);
    readIfPresent(json, "defaultTriggerMode", read.defaultTriggerMode);
    readIfPresent(json, "defaultCaseSensitivity", read.defaultCaseSensitivity);
    readIfPresent(json, "expandInPasswordFields", read.expandInPasswordFields);
    readIfPresent(json, syncEnabledKey, read.syncEnabled);
    readIfPresent(json, "debugLoggingEnabled", read.debugLoggingEnabled);
    readIfPresent(json, "allowSystemWritingTools", read.allowSystemWritingTools);
    readIfPresent(json, "aiProvider", read.aiProvider);
    readIfPresent(json, "ollamaEndpoint", read.ollamaEndpoint);
    readIfPresent(json, "ollamaModel", read.ollamaModel);
    readIfPresent(json, "smartCaseEnabled", read.smartCaseEnabled);
    readIfPresent(json, "delayAmbiguousExpansions", read.delayAmbiguousExpansions);
    readIfPresent(json, "allowURLSchemeExpansion", read.allowURLSchemeExpansion);
    read.ensureReachable();
    settings = std::move(read);
}
