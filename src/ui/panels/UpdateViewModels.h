#pragma once

#include <QObject>

class Updater;

// Follows the updater's can-check flag for the "Check for Updates…" command,
// from the flag's value at creation on, for as long as it lives.
class CheckForUpdatesViewModel final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canStartCheck READ canStartCheck NOTIFY canStartCheckChanged)

public:
    explicit CheckForUpdatesViewModel(Updater &updater, QObject *parent = nullptr);

    bool canStartCheck() const { return m_canStartCheck; }

signals:
    void canStartCheckChanged(bool canStartCheck);

private:
    void setCanStartCheck(bool canStartCheck);

    bool m_canStartCheck = false;
};

// The two automatic update settings, which only the updater keeps: read once
// at creation, and every change written through to the updater at once.
class UpdateSettingsViewModel final : public QObject
{
    Q_OBJECT

public:
    explicit UpdateSettingsViewModel(Updater &updater, QObject *parent = nullptr);

    bool checksAutomatically() const { return m_checksAutomatically; }
    void setChecksAutomatically(bool enabled);
    bool downloadsAutomatically() const { return m_downloadsAutomatically; }
    void setDownloadsAutomatically(bool enabled);

signals:
    void checksAutomaticallyChanged(bool enabled);
    void downloadsAutomaticallyChanged(bool enabled);

private:
    Updater &m_updater;
    bool m_checksAutomatically;
    bool m_downloadsAutomatically;
};
