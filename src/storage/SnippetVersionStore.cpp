#include "storage/SnippetVersionStore.h"

#include "storage/SnippetStoreFiles.h"

#include "storage/SnippetStoreLogging.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

SnippetVersionStore *sharedStore = nullptr;

void logSaveFailure(const std::optional<SnippetStoreError> &error)
{
    if (error)
        qCCritical(lcSnippetVersionStore, "Failed to save snippet versions: %s", qUtf8Printable(error->description));
}

} // namespace

SnippetVersionStore::SnippetVersionStore(SnippetStoreFiles &files, SnippetVersionStoreOptions options, QObject *parent)
    : QObject(parent)
    , m_files(files)
    , m_options(std::move(options))
{
    // One save after another, in the order their snapshots were taken: each
    // takes its place in the file layer's line when it starts, so saves side
    // by side could write an older snapshot after a newer one.
    m_fileWork.setMaxThreadCount(1);
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(m_options.saveDelay);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] { saveNow(); });
    hydrate();
}

SnippetVersionStore::~SnippetVersionStore()
{
    m_fileWork.waitForDone();
}

SnippetVersionStore &SnippetVersionStore::shared()
{
    Q_ASSERT_X(sharedStore, "SnippetVersionStore::shared", "wired at start");
    return *sharedStore;
}

void SnippetVersionStore::setShared(SnippetVersionStore *store)
{
    sharedStore = store;
}

void SnippetVersionStore::hydrate()
{
    setLoading(true);
    SnippetStoreFiles *files = &m_files;
    QtConcurrent::run(&m_fileWork, [files] {
        return files->loadVersions();
    }).then(this, [this](const LoadedVersions &loaded) { finishHydration(loaded); });
}

void SnippetVersionStore::finishHydration(const LoadedVersions &loaded)
{
    m_isHydrated = true;
    if (const std::optional<SnippetStoreError> &error = loaded.readError) {
        // The file layer has set the unreadable file aside (or holds it back
        // from every save): the history goes on with what could be read of
        // it and what was added in memory, and is saved like any other.
        m_unreadableFile = UnreadableFile {LibraryFile::Versions, error->setAsidePath, {}, error->salvaged};
        qCCritical(lcSnippetVersionStore, "Failed to load snippet versions: %s", qUtf8Printable(error->description));
    } else if (const QStringList unread = m_files.unreadEntries(LibraryFile::Versions); !unread.isEmpty()) {
        m_unreadableFile = UnreadableFile {LibraryFile::Versions, std::nullopt, unread};
    }
    QHash<QUuid, QList<SnippetVersion>> grouped;
    for (const SnippetVersion &version : loaded.versions)
        grouped[version.snippetId].append(version);
    for (QList<SnippetVersion> &list : grouped) {
        std::stable_sort(list.begin(), list.end(),
            [](const SnippetVersion &a, const SnippetVersion &b) { return a.savedAt > b.savedAt; });
    }
    m_versions = std::move(grouped);

    const QList<PendingOperation> pending = std::exchange(m_preHydrationOperations, {});
    for (const PendingOperation &operation : pending) {
        if (operation.saved)
            insertNewest(*operation.saved);
        else
            m_versions.remove(operation.deletedId);
    }
    emit versionsChanged();
    // What was kept of a file read only in part is written anew at once.
    if (!pending.isEmpty() || (loaded.readError && loaded.readError->salvaged))
        scheduleSave();
    setLoading(false);
    emit hydrationFinished();
}

void SnippetVersionStore::insertNewest(const SnippetVersion &version)
{
    QList<SnippetVersion> &list = m_versions[version.snippetId];
    list.removeIf([&](const SnippetVersion &entry) { return entry.id == version.id; });
    list.prepend(version);
    if (list.size() > maxVersionsPerSnippet)
        list.resize(maxVersionsPerSnippet);
}

void SnippetVersionStore::saveVersion(const Snippet &snippet, const std::optional<QString> &changeDescription)
{
    Snippet state = snippet;
    if (state.contentType == ContentType::Image && !state.imageData)
        state.imageData = m_files.readImage(state.id);
    const SnippetVersion version = SnippetVersion::make(state, changeDescription, m_options.clock());
    if (!m_isHydrated)
        m_preHydrationOperations.append({version, {}});
    insertNewest(version);
    emit versionsChanged();
    scheduleSave();
}

void SnippetVersionStore::deleteAllVersions(const QUuid &snippetId)
{
    if (!m_isHydrated)
        m_preHydrationOperations.append({std::nullopt, snippetId});
    m_versions.remove(snippetId);
    emit versionsChanged();
    scheduleSave();
}

void SnippetVersionStore::scheduleSave()
{
    if (!m_isHydrated)
        return;
    m_saveTimer.start();
}

QList<SnippetVersion> SnippetVersionStore::flatList() const
{
    QList<SnippetVersion> flat;
    for (const QList<SnippetVersion> &list : m_versions)
        flat.append(list);
    return flat;
}

QFuture<void> SnippetVersionStore::saveNow()
{
    if (!m_isHydrated)
        return QtFuture::makeReadyFuture();
    SnippetStoreFiles *files = &m_files;
    return QtConcurrent::run(
        &m_fileWork, [files, versions = flatList()] { logSaveFailure(files->saveVersions(versions)); });
}

std::optional<SnippetStoreError> SnippetVersionStore::flushNow()
{
    m_saveTimer.stop();
    if (!m_isHydrated)
        return std::nullopt;
    std::optional<SnippetStoreError> error = m_files.saveVersions(flatList());
    logSaveFailure(error);
    return error;
}

void SnippetVersionStore::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}
