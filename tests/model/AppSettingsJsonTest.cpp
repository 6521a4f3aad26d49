#include "model/AppSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(AppSettingsJson, MissingKeysTakeTheirDefaults)
{
    EXPECT_EQ(Json::object().get<AppSettings>(), AppSettings());

    const Json json{{"ollamaModel", "mistral"}, {"unknown", true}, {"expansionSound", nullptr}};
    AppSettings expected;
    expected.ollamaModel = QStringLiteral("mistral");
    EXPECT_EQ(json.get<AppSettings>(), expected);
}

TEST(AppSettingsJson, DefaultRecordIsWhatTheOtherPartsExpect)
{
    const AppSettings defaults;
    // The keys as settings files hold them; "iCloudSyncEnabled" is a stored name.
    EXPECT_EQ(Json(defaults),
              Json::parse(R"({"launchAtLogin": false, "showInMenuBar": true, "showInDock": false,
                  "globalSearchShortcut": {"key": "t", "modifiers": 1179648},
                  "expansionSound": "none", "notificationStyle": "subtle",
                  "defaultTriggerMode": "delimiter", "defaultCaseSensitivity": "auto",
                  "expandInPasswordFields": false, "iCloudSyncEnabled": false, "debugLoggingEnabled": false,
                  "allowSystemWritingTools": false, "aiProvider": "appleIntelligenceWithOllamaFallback",
                  "ollamaEndpoint": "http://127.0.0.1:11434", "ollamaModel": "llama3.2",
                  "smartCaseEnabled": false, "delayAmbiguousExpansions": false,
                  "allowURLSchemeExpansion": false})"));
}

TEST(AppSettingsJson, AWrongValueFailsTheWholeRead)
{
    const Json failing[] = {
        {{"expansionSound", "beep"}},
        {{"notificationStyle", "Popup"}},
        {{"aiProvider", "openai"}},
        {{"launchAtLogin", "yes"}},
        {{"ollamaModel", 3}},
        {{"globalSearchShortcut", {{"key", "k"}}}},
        {{"globalSearchShortcut", {{"modifiers", 1179648}}}},
        {{"globalSearchShortcut", {{"key", "k"}, {"modifiers", -1}}}},
        Json::array(),
    };
    for (const Json &json : failing)
        EXPECT_THROW(json.get<AppSettings>(), JsonDecodeError) << json.dump();
}

TEST(AppSettingsJson, ReadingNeverHidesBothTrayItemAndTaskbarEntry)
{
    const AppSettings trayHidden = Json{{"showInMenuBar", false}}.get<AppSettings>();
    EXPECT_TRUE(trayHidden.showInMenuBar);
    EXPECT_FALSE(trayHidden.showInDock);

    const AppSettings taskbarShown = Json{{"showInMenuBar", false}, {"showInDock", true}}.get<AppSettings>();
    EXPECT_FALSE(taskbarShown.showInMenuBar);
    EXPECT_TRUE(taskbarShown.showInDock);

    // Writing keeps what is held, all 18 keys.
    AppSettings held;
    held.showInMenuBar = false;
    const Json written = held;
    EXPECT_EQ(written.size(), 18u);
    EXPECT_EQ(written["showInMenuBar"], false);
}

TEST(AppSettingsJson, RoundTripsChangedValues)
{
    AppSettings settings;
    settings.launchAtLogin = true;
    settings.showInDock = true;
    settings.globalSearchShortcut = KeyboardShortcut{QStringLiteral("space"), 0xC0000};
    settings.expansionSound = ExpansionSound::Typewriter;
    settings.notificationStyle = NotificationStyle::None;
    settings.defaultTriggerMode = TriggerMode::Immediate;
    settings.defaultCaseSensitivity = CaseSensitivity::Insensitive;
    settings.aiProvider = AIProvider::Disabled;
    settings.ollamaEndpoint = QStringLiteral("http://[::1]:8080");
    settings.allowURLSchemeExpansion = true;
    EXPECT_EQ(JsonText::parse(JsonText::pretty(settings)).get<AppSettings>(), settings);
}

} // namespace
