#pragma once

#include "model/AppSettings.h"

#include <QHashFunctions>

// One case per AppSettings field, in the record's order: which fields a
// change touched while the settings file was still loading.
enum class SettingField {
    LaunchAtLogin,
    ShowInMenuBar,
    ShowInDock,
    GlobalSearchShortcut,
    ExpansionSound,
    NotificationStyle,
    DefaultTriggerMode,
    DefaultCaseSensitivity,
    ExpandInPasswordFields,
    SyncEnabled,
    DebugLoggingEnabled,
    AllowSystemWritingTools,
    AIProvider,
    OllamaEndpoint,
    OllamaModel,
    SmartCaseEnabled,
    DelayAmbiguousExpansions,
    AllowURLSchemeExpansion,
};

// Calls visit(field, member pointer) for every field, so that comparing and
// merging records field by field is written once.
template<typename Visit>
void forEachSettingField(Visit &&visit)
{
    visit(SettingField::LaunchAtLogin, &AppSettings::launchAtLogin);
    visit(SettingField::ShowInMenuBar, &AppSettings::showInMenuBar);
    visit(SettingField::ShowInDock, &AppSettings::showInDock);
    visit(SettingField::GlobalSearchShortcut, &AppSettings::globalSearchShortcut);
    visit(SettingField::ExpansionSound, &AppSettings::expansionSound);
    visit(SettingField::NotificationStyle, &AppSettings::notificationStyle);
    visit(SettingField::DefaultTriggerMode, &AppSettings::defaultTriggerMode);
    visit(SettingField::DefaultCaseSensitivity, &AppSettings::defaultCaseSensitivity);
    visit(SettingField::ExpandInPasswordFields, &AppSettings::expandInPasswordFields);
    visit(SettingField::SyncEnabled, &AppSettings::syncEnabled);
    visit(SettingField::DebugLoggingEnabled, &AppSettings::debugLoggingEnabled);
    visit(SettingField::AllowSystemWritingTools, &AppSettings::allowSystemWritingTools);
    visit(SettingField::AIProvider, &AppSettings::aiProvider);
    visit(SettingField::OllamaEndpoint, &AppSettings::ollamaEndpoint);
    visit(SettingField::OllamaModel, &AppSettings::ollamaModel);
    visit(SettingField::SmartCaseEnabled, &AppSettings::smartCaseEnabled);
    visit(SettingField::DelayAmbiguousExpansions, &AppSettings::delayAmbiguousExpansions);
    visit(SettingField::AllowURLSchemeExpansion, &AppSettings::allowURLSchemeExpansion);
}
