#pragma once

#include "model/Snippet.h"
#include "model/SnippetVersion.h"
#include "storage/SnippetStoreError.h"
#include "storage/UnreadableFile.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <functional>
#include <optional>

class SnippetStoreFiles;
struct LoadedVersions;

struct SnippetVersionStoreOptions
{
    std::chrono::milliseconds saveDelay {500};
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
};

// The version history of every snippet: per snippet, its earlier states,
// newest first, at most maxVersionsPerSnippet. Read from "versions.json"
// once, in the background, when the store is created; written back as one
// flat list a moment after the last change.
//
// Changes made before the file has been read show in memory at once and are
// replayed onto the loaded history when it arrives. A file that could not be
// read has been set aside by the file layer when the store hears of it, so
// the store goes on with the versions made since the start and saves them.
//
// Lives on the main thread; every member is called there.
class SnippetVersionStore final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

public:
    static constexpr int maxVersionsPerSnippet = 50;

    // Starts reading the versions file at once.
    explicit SnippetVersionStore(
        SnippetStoreFiles &files, SnippetVersionStoreOptions options = {}, QObject *parent = nullptr);
    // Waits for a running load or save, whose result is then dropped.
    ~SnippetVersionStore() override;

    // The instance the application wires at start.
    static SnippetVersionStore &shared();
    static void setShared(SnippetVersionStore *store);

    QList<SnippetVersion> versions(const QUuid &snippetId) const { return m_versions.value(snippetId); }
    const QHash<QUuid, QList<SnippetVersion>> &allVersions() const { return m_versions; }
    bool isLoading() const { return m_isLoading; }
    bool isHydrated() const { return m_isHydrated; }

    // Records the snippet's current state as its newest version. An image
    // snippet whose bytes live in their sidecar file gets them from there.
    void saveVersion(const Snippet &snippet, const std::optional<QString> &changeDescription);
    void deleteAllVersions(const QUuid &snippetId);

    // Writes now, in the background; the future ends when the write has.
    QFuture<void> saveNow();
    // For shutdown: drops the pending save and writes synchronously, unless
    // the file has not been read yet.
    std::optional<SnippetStoreError> flushNow();
    // Drops the pending save without writing.
    void cancelPendingSave() { m_saveTimer.stop(); }
    // Blocks until every load and write already under way has ended.
    void waitForFileWork() { m_fileWork.waitForDone(); }
    // False until the load has ended: the file may not be written over before.
    bool mayWrite() const { return m_isHydrated; }
    // The versions file when this run's load could not read it.
    const std::optional<UnreadableFile> &unreadableFile() const { return m_unreadableFile; }
    // What the file holds: every snippet's versions, newest first.
    QList<SnippetVersion> flatList() const;

signals:
    void versionsChanged();
    void isLoadingChanged();
    // Loading has ended, successfully or not.
    void hydrationFinished();

private:
    struct PendingOperation
    {
        std::optional<SnippetVersion> saved; // else: every version of deletedId dropped
        QUuid deletedId;
    };

    void hydrate();
    void finishHydration(const LoadedVersions &loaded);
    void insertNewest(const SnippetVersion &version);
    void scheduleSave();
    void setLoading(bool loading);

    SnippetStoreFiles &m_files;
    SnippetVersionStoreOptions m_options;
    QHash<QUuid, QList<SnippetVersion>> m_versions;
    bool m_isLoading = false;
    bool m_isHydrated = false;
    std::optional<UnreadableFile> m_unreadableFile;
    QList<PendingOperation> m_preHydrationOperations;
    QTimer m_saveTimer;
    // Loads and saves; a store never goes while one of its file steps runs.
    QThreadPool m_fileWork;
};
