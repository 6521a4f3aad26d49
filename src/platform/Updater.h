#pragma once

#include <QObject>
#include <QString>

// Told by the updater just before it replaces and restarts the program.
class UpdaterDelegate
{
public:
    virtual ~UpdaterDelegate() = default;

    // The update is about to be installed; returns at once.
    virtual void willInstallUpdate(const QString &version) = 0;
    // The program is about to be restarted; returns once it may be.
    virtual void willRelaunchApplication() = 0;
};

// The program's self-update service: whether a check may start, the check
// itself and the two automatic settings, which only the updater keeps.
// Lives on the main thread; the delegate is called there.
class Updater : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    using QObject::QObject;

    // The delegate must outlive the updater's use of it; none by default.
    void setDelegate(UpdaterDelegate *delegate) { m_delegate = delegate; }
    UpdaterDelegate *delegate() const { return m_delegate; }

    // Begins the updater's work (scheduled checks); the program calls it
    // once after launch, never under the test harness.
    virtual void start() = 0;
    // Whether there is anything to update from at all; without a source the
    // program offers no update commands or settings.
    virtual bool hasUpdateSource() const = 0;
    // True while a check asked for by the user may start now.
    virtual bool canCheckForUpdates() const = 0;
    // A check with the updater's own user interface.
    virtual void checkForUpdates() = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool enabled) = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool enabled) = 0;

signals:
    void canCheckForUpdatesChanged(bool canCheck);

private:
    UpdaterDelegate *m_delegate = nullptr;
};
