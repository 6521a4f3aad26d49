#pragma once

#include "model/Snippet.h"
#include "model/SnippetGroup.h"
#include "transfer/ImportPreparation.h"
#include "transfer/SnippetImportSource.h"

#include <QFutureWatcher>
#include <QObject>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

class SnippetStore;

// The state and logic behind the import sheet and its duplicate step: reads
// the picked file with the chosen source's importer off the main thread,
// keeps the result for the preview, and on Import prepares it off the main
// thread too (with progress, until cancelled), then merges it into the
// store as one change, setting clashing abbreviations aside until each is
// skipped or replaced. Lives on the main thread; `changed()` announces every
// change of state.
class ImportViewModel final : public QObject
{
    Q_OBJECT

public:
    explicit ImportViewModel(SnippetStore &store, Importers importers = defaultImporters(), QObject *parent = nullptr);
    // Stops a preparation under way; nothing of it reaches the library.
    ~ImportViewModel() override;

    std::optional<SnippetImportSource> selectedSource() const { return m_selectedSource; }
    void setSelectedSource(std::optional<SnippetImportSource> source);
    bool showFilePicker() const { return m_showFilePicker; }
    void setShowFilePicker(bool show);
    const std::optional<ImportResult> &importResult() const { return m_importResult; }
    void clearImportResult();
    bool showError() const { return m_showError; }
    void setShowError(bool show);
    const QString &errorMessage() const { return m_errorMessage; }
    // True from Import until the snippets are in the library, the clashes
    // are shown or the import is cancelled. Once the snippets have begun to
    // go in, they all do: Cancel no longer stops the import.
    bool isImporting() const { return m_isImporting; }
    // The snippets are going into the library: too late to cancel, so that
    // the library never holds part of an import.
    bool isCommitting() const { return m_isCommitting; }
    // How far the preparation has come, from 0 to 1.
    double importProgress() const;
    const QList<DuplicateConflict> &duplicateConflicts() const { return m_duplicateConflicts; }
    bool showDuplicateResolution() const { return m_showDuplicateResolution; }
    const QList<SnippetGroup> &pendingGroups() const { return m_pendingGroups; }
    const BlockList<Snippet> &pendingSnippets() const { return m_pendingSnippets; }

    qsizetype pendingConflictCount() const;
    // The first conflict still to decide; none when all are decided.
    std::optional<qsizetype> currentConflictIndex() const;

    // The chooser's outcome: a path, or the text of its error.
    void handleFileImporterResult(const QString &path);
    void handleFileImporterError(const QString &description);
    // Reads the file with the selected source's importer. Only the newest
    // read is kept: one that ends after a later one has started is dropped.
    QCoro::Task<> startImport(QString path);

    // Starts preparing the result in the background; commits when it is
    // ready and nothing clashes, else shows the clashes.
    void performImport();
    // Stops the preparation: the library stays as it was and the result
    // stays for another try.
    void cancelImport();
    void resolveConflict(qsizetype index, DuplicateResolution resolution);
    void resolveAll(DuplicateResolution resolution);
    void commitIfAllResolved();
    void commitImport();

signals:
    void changed();

private:
    void fail(const QString &message);
    void finishCommit();
    void finishPreparation();
    template <typename T> void assign(T &field, T value);
    QList<SnippetGroup> groupsToAdd(const QHash<QUuid, QUuid> &mergedInto) const;

    SnippetStore &m_store;
    Importers m_importers;
    std::optional<SnippetImportSource> m_selectedSource;
    bool m_showFilePicker = false;
    std::optional<ImportResult> m_importResult;
    // The source the shown result was read with, whatever is selected now.
    std::optional<SnippetImportSource> m_importResultSource;
    bool m_showError = false;
    QString m_errorMessage;
    bool m_isImporting = false;
    QList<DuplicateConflict> m_duplicateConflicts;
    bool m_showDuplicateResolution = false;
    QList<SnippetGroup> m_pendingGroups;
    BlockList<Snippet> m_pendingSnippets;
    QSet<QUuid> m_pendingGroupsInUse;
    // Parents as materialised, and where merged groups went, for linking the
    // groups that are added.
    QHash<QUuid, QUuid> m_materialisedParents;
    QHash<QUuid, QUuid> m_mergedInto;
    qint64 m_readGeneration = 0;
    QFutureWatcher<PreparedImport> m_preparation;
    bool m_preparationCancelled = false;
    // A preparation was started and its end has not been taken yet.
    bool m_isPreparing = false;
    // The batch is going into the store.
    bool m_isCommitting = false;
};
