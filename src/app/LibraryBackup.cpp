#include "app/LibraryBackup.h"

#include "storage/PersistenceService.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetStore.h"
#include "ui/panels/PreferenceWrites.h"

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

LibraryBackup::LibraryBackup(Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_collaborators(std::move(collaborators))
{ }

LibraryBackup::~LibraryBackup()
{
    m_fileWork.waitForDone();
}

QCoro::Task<std::optional<QString>> LibraryBackup::writeBackup(QString path)
{
    SnippetStore &snippets = m_collaborators.snippets;
    co_await snippets.hydrationTask();
    co_await m_collaborators.settings.waitUntilHydrated();
    // A library that could not be read would be backed up as the new one
    // begun in its place, possibly over the user's last good backup.
    if (snippets.startedNewLibrary())
        co_return QCoreApplication::translate(
            "LibraryBackup", "The library could not be loaded, so there is nothing to back up.");

    // The snapshot, taken here on the main thread; the lists are shared,
    // not copied, until a store changes them.
    ExportData backup {
        .snippets = snippets.snippets(),
        .groups = snippets.groups(),
        .settings = m_collaborators.settings.settings(),
        .exportedAt = m_collaborators.clock(),
        .version = QString::fromLatin1(ExportData::currentVersion),
    };
    PersistenceService *persistence = &m_collaborators.persistence;
    QFuture<std::optional<StorageError>> writing
        = QtConcurrent::run(&m_fileWork, [persistence, backup = std::move(backup), path]() mutable {
              auto withImages = persistence->snippetsForBackup(std::move(backup.snippets));
              if (auto *error = std::get_if<StorageError>(&withImages))
                  return std::optional<StorageError>(*error);
              backup.snippets = std::get<QList<Snippet>>(std::move(withImages));
              return persistence->writeBackup(path, backup);
          });
    const std::optional<StorageError> error = co_await writing;
    if (error)
        co_return error->description;
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> LibraryBackup::restoreLibrary(QString path)
{
    SnippetStore &snippets = m_collaborators.snippets;
    SettingsStore &settings = m_collaborators.settings;
    // A save of the library being replaced must not land after the restore.
    snippets.cancelPendingSave();
    settings.cancelPendingSave();

    PersistenceService *persistence = &m_collaborators.persistence;
    QFuture<std::variant<ExportData, StorageError>> restoring
        = QtConcurrent::run(&m_fileWork, [persistence, path, &snippets, &settings] {
              // A write the stores started before the cancel would land on
              // the restored files.
              snippets.waitForFileWork();
              settings.waitForFileWork();
              return persistence->restoreBackup(path);
          });
    const std::variant<ExportData, StorageError> restored = co_await restoring;
    if (const auto *error = std::get_if<StorageError>(&restored)) {
        // The library stays as it was, and so do its unsaved changes.
        snippets.scheduleSave();
        settings.scheduleSave();
        co_return error->description;
    }
    const ExportData &backup = std::get<ExportData>(restored);
    const AppSettings previous = settings.settings();
    snippets.replaceAllSnippets(backup.snippets, backup.groups);
    settings.replaceSettings(backup.settings);
    // The login item is not part of the files: it follows the restored setting.
    (void)PreferenceWrites::followLaunchAtLogin(settings, m_collaborators.loginItem, previous);
    co_return std::nullopt;
}

namespace {

QCoro::Task<> reportWhenDone(QCoro::Task<std::optional<QString>> task, SyncTab::BackupActions::Done done)
{
    done(co_await std::move(task));
}

} // namespace

SyncTab::BackupActions LibraryBackup::actions()
{
    return {
        .exportTo =
            [this](const QString &path, SyncTab::BackupActions::Done done) {
                QCoro::Task<std::optional<QString>> writing = writeBackup(path);
                reportWhenDone(std::move(writing), std::move(done));
            },
        .importFrom =
            [this](const QString &path, SyncTab::BackupActions::Done done) {
                QCoro::Task<std::optional<QString>> restoring = restoreLibrary(path);
                reportWhenDone(std::move(restoring), std::move(done));
            },
    };
}
