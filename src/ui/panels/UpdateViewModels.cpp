#include "ui/panels/UpdateViewModels.h"

#include "platform/Updater.h"

CheckForUpdatesViewModel::CheckForUpdatesViewModel(Updater &updater, QObject *parent)
    : QObject(parent)
{
    connect(&updater, &Updater::canCheckForUpdatesChanged, this, &CheckForUpdatesViewModel::setCanStartCheck);
    setCanStartCheck(updater.canCheckForUpdates());
}

void CheckForUpdatesViewModel::setCanStartCheck(bool canStartCheck)
{
    if (m_canStartCheck == canStartCheck)
        return;
    m_canStartCheck = canStartCheck;
    emit canStartCheckChanged(canStartCheck);
}

UpdateSettingsViewModel::UpdateSettingsViewModel(Updater &updater, QObject *parent)
    : QObject(parent)
    , m_updater(updater)
    , m_checksAutomatically(updater.automaticallyChecksForUpdates())
    , m_downloadsAutomatically(updater.automaticallyDownloadsUpdates())
{ }

void UpdateSettingsViewModel::setChecksAutomatically(bool enabled)
{
    m_checksAutomatically = enabled;
    emit checksAutomaticallyChanged(enabled);
    m_updater.setAutomaticallyChecksForUpdates(enabled);
}

void UpdateSettingsViewModel::setDownloadsAutomatically(bool enabled)
{
    m_downloadsAutomatically = enabled;
    emit downloadsAutomaticallyChanged(enabled);
    m_updater.setAutomaticallyDownloadsUpdates(enabled);
}
