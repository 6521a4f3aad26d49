#include "storage/SettingsStore.h"

#include "storage/SettingsFile.h"
#include "storage/StorageLogging.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroSignal>

SettingsStore &SettingsStore::shared()
{
    static SettingsStore store(PersistenceService::shared());
    return store;
}

SettingsStore::SettingsStore(PersistenceService &persistence, std::chrono::milliseconds saveDelay, QObject *parent)
    : QObject(parent)
    , m_persistence(persistence)
{
    // One save after another, in the order their snapshots were taken: each
    // takes its place in the file layer's line when it starts, so saves side
    // by side could write an older snapshot after a newer one.
    m_fileWork.setMaxThreadCount(1);
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(saveDelay);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] {
        if (m_isHydrated)
            saveInBackground();
    });
    hydrate();
}

SettingsStore::~SettingsStore()
{
    m_fileWork.waitForDone();
}

void SettingsStore::setSettings(const AppSettings &settings, Write write)
{
    assign(settings, write);
}

QCoro::Task<> SettingsStore::waitUntilHydrated()
{
    if (!m_isHydrated)
        co_await qCoro(this, &SettingsStore::hydrated);
}

void SettingsStore::assign(const AppSettings &settings, Write write)
{
    const AppSettings previous = m_settings;
    m_settings = settings;
    settingsDidChange(previous);
    if (write == Write::AtOnce)
        saveNow();
    if (!(previous == m_settings))
        emit settingsChanged();
}

void SettingsStore::settingsDidChange(const AppSettings &previous)
{
    if (m_isHydrating)
        return;
    if (!m_isHydrated) {
        // Counted even when the value went back to what it was: the field
        // was touched, so the file's value must not replace it.
        ++m_preHydrationMutationGeneration;
        m_preHydrationChangedFields.unite(recordChangedFields(previous, m_settings));
        return;
    }
    scheduleSave();
}

void SettingsStore::scheduleSave()
{
    if (m_isHydrated)
        m_saveTimer.start();
}

void SettingsStore::saveNow()
{
    if (!m_isHydrated)
        return;
    m_saveTimer.stop();
    saveInBackground();
}

void SettingsStore::cancelPendingSave()
{
    m_saveTimer.stop();
}

void SettingsStore::waitForFileWork()
{
    m_fileWork.waitForDone();
}

std::optional<StorageError> SettingsStore::flush()
{
    cancelPendingSave();
    if (!m_isHydrated)
        return std::nullopt;
    return m_persistence.saveSettings(m_settings);
}

QCoro::Task<> SettingsStore::saveInBackground()
{
    const QPointer<SettingsStore> self(this);
    PersistenceService *persistence = &m_persistence;
    const AppSettings snapshot = m_settings;
    // Awaited through a named future: g++ 12 mishandles temporaries inside a
    // co_await expression.
    QFuture<std::optional<StorageError>> writing
        = QtConcurrent::run(&m_fileWork, [persistence, snapshot] { return persistence->saveSettings(snapshot); });
    std::optional<StorageError> error = co_await writing;
    if (!self)
        co_return;
    if (error)
        qCCritical(lcSettingsStore, "Failed to save settings: %s", qUtf8Printable(error->description));
    setLastError(std::move(error));
}

QCoro::Task<> SettingsStore::hydrate()
{
    const QPointer<SettingsStore> self(this);
    const qint64 generationAtStart = m_replacementGeneration;
    PersistenceService *persistence = &m_persistence;
    QFuture<PersistenceService::Loaded<ReadSettings>> reading = QtConcurrent::run(
        &m_fileWork, [persistence] { return persistence->load(LibraryFile::Settings, SettingsFile::read); });
    const PersistenceService::Loaded<ReadSettings> loaded = co_await reading;
    if (!self)
        co_return;
    if (m_replacementGeneration != generationAtStart) {
        emit loadFinished();
        co_return;
    }
    if (loaded.value)
        m_persistence.keepUnknownSettings(loaded.value->unknownKeys);
    if (loaded.error) {
        // The file was set aside (or is held back from saves), so the
        // settings in use, the defaults, what could be read of the file and
        // the changes made meanwhile, are saved like any others.
        qCCritical(lcSettingsStore, "Failed to load settings: %s", qUtf8Printable(loaded.error->description));
        m_unreadableFile
            = UnreadableFile {LibraryFile::Settings, loaded.error->setAsidePath, {}, loaded.error->salvaged};
        setLastError(loaded.error);
    }
    if (loaded.error && !loaded.value) {
        const bool changedBeforeLoad = m_preHydrationMutationGeneration != 0;
        m_preHydrationMutationGeneration = 0;
        m_preHydrationChangedFields.clear();
        finishHydration();
        emit loadFinished();
        if (changedBeforeLoad)
            scheduleSave();
        co_return;
    }

    AppSettings fromFile = loaded.value ? loaded.value->settings : AppSettings();
    fromFile.ensureReachable();
    const qint64 changesBeforeLoad = m_preHydrationMutationGeneration;
    m_isHydrating = true;
    assign(changesBeforeLoad != 0 ? mergedSettings(m_settings, fromFile, m_preHydrationChangedFields) : fromFile);
    m_preHydrationMutationGeneration = 0;
    m_preHydrationChangedFields.clear();
    finishHydration();
    emit loadFinished();
    // What was kept of a file read only in part is written anew at once.
    if (changesBeforeLoad >= 1 || (loaded.error && loaded.error->salvaged))
        scheduleSave();
}

void SettingsStore::replaceSettings(const AppSettings &restored)
{
    ++m_replacementGeneration;
    AppSettings installed = restored;
    installed.ensureReachable();
    m_isHydrating = true;
    assign(installed);
    m_preHydrationMutationGeneration = 0;
    m_preHydrationChangedFields.clear();
    setLastError(std::nullopt);
    finishHydration();
}

void SettingsStore::finishHydration()
{
    m_isHydrating = false;
    const bool first = !m_isHydrated;
    m_isHydrated = true;
    if (first)
        emit hydrated();
}

void SettingsStore::setLastError(std::optional<StorageError> error)
{
    const bool changed = error.has_value() || m_lastError.has_value();
    m_lastError = std::move(error);
    if (changed)
        emit lastErrorChanged();
}

QSet<SettingField> SettingsStore::recordChangedFields(const AppSettings &from, const AppSettings &to)
{
    QSet<SettingField> changed;
    forEachSettingField([&](SettingField field, auto member) {
        if (!(from.*member == to.*member))
            changed.insert(field);
    });
    return changed;
}

AppSettings SettingsStore::mergedSettings(
    const AppSettings &current, const AppSettings &loaded, const QSet<SettingField> &changedFields)
{
    AppSettings merged = loaded;
    forEachSettingField([&](SettingField field, auto member) {
        if (changedFields.contains(field))
            merged.*member = current.*member;
    });
    return merged;
}
