#include "ui/panels/MenuBarStatusSource.h"

#include "expansion/AccessibilityService.h"
#include "expansion/ExpansionEngine.h"
#include "expansion/KeyboardMonitor.h"
#include "model/KeyboardShortcut.h"
#include "storage/SettingsStore.h"

MenuBarStatusSource::MenuBarStatusSource(Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_collaborators(collaborators)
{
    connect(&m_collaborators.engine, &ExpansionEngine::isRunningChanged, this, &MenuBarStatusSource::changed);
    connect(&m_collaborators.engine.usage(), &ExpansionFeedback::dailyExpansionCountChanged, this,
        &MenuBarStatusSource::changed);
    connect(&m_collaborators.accessibility, &AccessibilityService::isAccessibilityEnabledChanged, this,
        &MenuBarStatusSource::changed);
    connect(
        &m_collaborators.keyboardMonitor, &KeyboardMonitor::isMonitoringChanged, this, &MenuBarStatusSource::changed);
    connect(&m_collaborators.settings, &SettingsStore::settingsChanged, this, &MenuBarStatusSource::changed);
}

MenuBarCommands::Status MenuBarStatusSource::status() const
{
    return {
        .isRunning = m_collaborators.engine.isRunning(),
        .isAccessibilityEnabled = m_collaborators.accessibility.isAccessibilityEnabled(),
        .isMonitoring = m_collaborators.keyboardMonitor.isMonitoring(),
        .dailyExpansionCount = m_collaborators.engine.usage().dailyExpansionCount(),
        .searchShortcut = m_collaborators.settings.settings().globalSearchShortcut.displayString(
            KeyboardShortcut::currentLayoutCharacter),
    };
}
