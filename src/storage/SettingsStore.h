#pragma once

#include "model/AppSettings.h"
#include "storage/PersistenceService.h"
#include "storage/SettingField.h"
#include "storage/StorageError.h"
#include "storage/UnreadableFile.h"

#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <optional>

// The application's one settings record while the program runs. Loads
// "settings.json" in the background right after creation and serves the
// defaults until then; a change made in that window wins over the file field
// by field. Once loaded, every change is saved one save delay after the last
// one. Lives on the main thread; only the file read and write leave it.
class SettingsStore final : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultSaveDelay{500};

    static SettingsStore &shared();

    explicit SettingsStore(PersistenceService &persistence, std::chrono::milliseconds saveDelay = defaultSaveDelay,
                           QObject *parent = nullptr);
    ~SettingsStore() override;

    const AppSettings &settings() const { return m_settings; }
    // How a change reaches the file: after the save delay, or started at
    // once, before anyone hears of the change (whose reaction may hold the
    // main thread or the disk), for a change that must survive a crash
    // right after it.
    enum class Write { Debounced, AtOnce };
    // Every change, also of one field, assigns the whole record.
    void setSettings(const AppSettings &settings, Write write = Write::Debounced);
    // The last load or save failure; none after a successful save or a
    // backup install.
    const std::optional<StorageError> &lastError() const { return m_lastError; }
    // True once the load ended, successfully or not, or a backup was installed.
    bool isHydrated() const { return m_isHydrated; }
    // "settings.json" when this run's load could not read it.
    const std::optional<UnreadableFile> &unreadableFile() const { return m_unreadableFile; }
    QCoro::Task<> waitUntilHydrated();

    // Installs the settings of a restored backup, which already wrote the
    // file; a load still running drops its result.
    void replaceSettings(const AppSettings &restored);
    // Restarts the debounced save; does nothing before the store is hydrated.
    void scheduleSave();
    // Starts the write at once, in the background, in place of a pending
    // one: for a change that must survive a crash right after it.
    void saveNow();
    void cancelPendingSave();
    // Blocks until every read and write already under way has ended; for a
    // restore's background step, before it writes the settings file.
    void waitForFileWork();
    // For the shutdown flush: cancels the pending save and writes the current
    // settings now, on the calling thread. Writes nothing before the load has
    // read the file, which could otherwise be replaced by the defaults.
    [[nodiscard]] std::optional<StorageError> flush();

    // The fields whose values differ between two records.
    static QSet<SettingField> recordChangedFields(const AppSettings &from, const AppSettings &to);
    // `changedFields` keep their value from `current`, all others come from `loaded`.
    static AppSettings mergedSettings(const AppSettings &current, const AppSettings &loaded,
                                      const QSet<SettingField> &changedFields);

signals:
    void settingsChanged();
    void lastErrorChanged();
    void hydrated();
    // The background load has ended, also when its result was dropped
    // because a backup was installed meanwhile.
    void loadFinished();

private:
    QCoro::Task<> hydrate();
    QCoro::Task<> saveInBackground();
    // Assigns the record and runs the change observer with the previous one.
    void assign(const AppSettings &settings, Write write = Write::Debounced);
    void settingsDidChange(const AppSettings &previous);
    void setLastError(std::optional<StorageError> error);
    void finishHydration();

    PersistenceService &m_persistence;
    AppSettings m_settings;
    std::optional<StorageError> m_lastError;
    QTimer m_saveTimer;
    // The background reads and writes; waited for when the store goes away.
    QThreadPool m_fileWork;
    bool m_isHydrating = false;
    bool m_isHydrated = false;
    qint64 m_preHydrationMutationGeneration = 0;
    QSet<SettingField> m_preHydrationChangedFields;
    qint64 m_replacementGeneration = 0;
    std::optional<UnreadableFile> m_unreadableFile;
};
