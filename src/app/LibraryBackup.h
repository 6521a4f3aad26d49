#pragma once

#include "ui/panels/SyncTab.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class LoginItem;
class PersistenceService;
class SettingsStore;
class SnippetStore;

// The backup of the whole library ("Verbatix Backup.json") and its restore,
// as the preferences start them. Owned by the shell, not by the window, so
// that a backup or restore under way finishes when the window closes.
//
// A backup waits until the library and the settings are loaded, takes them
// as they are at that moment and writes the file in the background,
// atomically. A restore drops the stores' pending saves, has the file layer
// replace the library files in the background and only then installs the
// restored records in the running stores; when it fails, the stores are
// untouched and their dropped saves are scheduled again.
//
// Lives on the main thread; the tasks must be started there.
class LibraryBackup final : public QObject
{
    Q_OBJECT

public:
    struct Collaborators
    {
        SnippetStore &snippets;
        SettingsStore &settings;
        PersistenceService &persistence;
        LoginItem &loginItem;
        std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
    };

    explicit LibraryBackup(Collaborators collaborators, QObject *parent = nullptr);
    // Waits for file work under way; its task then never resumes.
    ~LibraryBackup() override;

    // Each ends with none when it succeeded, else with the sentence to show.
    QCoro::Task<std::optional<QString>> writeBackup(QString path);
    QCoro::Task<std::optional<QString>> restoreLibrary(QString path);
    // The two as the Sync tab starts them; each reports its end to the tab's
    // callback, also after the tab is gone.
    SyncTab::BackupActions actions();

private:
    Collaborators m_collaborators;
    QThreadPool m_fileWork;
};
