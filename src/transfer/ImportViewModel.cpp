#include "transfer/ImportViewModel.h"

#include "storage/SnippetStore.h"
#include "transfer/ImportError.h"

#include "base/BackgroundRelease.h"

#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

ImportViewModel::ImportViewModel(SnippetStore &store, Importers importers, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_importers(std::move(importers))
{
    connect(&m_preparation, &QFutureWatcherBase::progressValueChanged, this, &ImportViewModel::changed);
    connect(&m_preparation, &QFutureWatcherBase::finished, this, &ImportViewModel::finishPreparation);
}

ImportViewModel::~ImportViewModel()
{
    m_preparation.cancel();
}

template <typename T> void ImportViewModel::assign(T &field, T value)
{
    if constexpr (requires { field == value; }) {
        if (field == value)
            return;
    }
    field = std::move(value);
    emit changed();
}

void ImportViewModel::setSelectedSource(std::optional<SnippetImportSource> source)
{
    assign(m_selectedSource, source);
}

void ImportViewModel::setShowFilePicker(bool show)
{
    assign(m_showFilePicker, show);
}

void ImportViewModel::clearImportResult()
{
    cancelImport();
    m_importResultSource.reset();
    assign(m_importResult, std::optional<ImportResult>());
}

void ImportViewModel::setShowError(bool show)
{
    assign(m_showError, show);
}

qsizetype ImportViewModel::pendingConflictCount() const
{
    return std::count_if(m_duplicateConflicts.cbegin(), m_duplicateConflicts.cend(),
        [](const DuplicateConflict &c) { return c.resolution == DuplicateResolution::Pending; });
}

std::optional<qsizetype> ImportViewModel::currentConflictIndex() const
{
    for (qsizetype index = 0; index < m_duplicateConflicts.size(); ++index) {
        if (m_duplicateConflicts[index].resolution == DuplicateResolution::Pending)
            return index;
    }
    return std::nullopt;
}

void ImportViewModel::fail(const QString &message)
{
    assign(m_errorMessage, message);
    assign(m_showError, true);
}

void ImportViewModel::handleFileImporterResult(const QString &path)
{
    startImport(path);
}

void ImportViewModel::handleFileImporterError(const QString &description)
{
    fail(description);
}

QCoro::Task<> ImportViewModel::startImport(QString path)
{
    const auto source = m_selectedSource;
    if (!source) {
        fail(QStringLiteral("Please select an import source first."));
        co_return;
    }
    const qint64 generation = ++m_readGeneration;
    const ImporterFunction importer = m_importers(*source);
    QPointer<ImportViewModel> self(this);
    // The future is made apart from the co_await: g++ 12 may destroy a
    // closure that is a temporary of the awaited expression twice.
    // Whatever the importer throws, an allocation failure included, comes
    // back as an error to show; nothing of it may end the program.
    QFuture<ImportOutcome> reading
        = QtConcurrent::run([importer, path] { return ImportModel::capture([&] { return importer(path); }); });
    ImportOutcome outcome = co_await reading;
    if (!self || generation != m_readGeneration)
        co_return;
    if (auto *result = std::get_if<ImportResult>(&outcome)) {
        m_importResultSource = source;
        m_importResult = std::move(*result);
        emit changed();
    } else {
        fail(std::get<ImportError>(outcome).description());
    }
}

double ImportViewModel::importProgress() const
{
    const int range = m_preparation.progressMaximum() - m_preparation.progressMinimum();
    return range > 0 ? double(m_preparation.progressValue() - m_preparation.progressMinimum()) / range : 0;
}

void ImportViewModel::performImport()
{
    if (!m_importResult || m_isImporting)
        return;
    assign(m_isImporting, true);
    if (!m_importResultSource) {
        assign(m_isImporting, false);
        return;
    }
    m_isPreparing = true;
    m_preparation.setFuture(QtConcurrent::run(ImportPreparation::prepare, *m_importResult,
        SnippetImportSources::triggerModeRule(*m_importResultSource), QDateTime::currentDateTimeUtc(),
        LibrarySnapshot {m_store.groups(), m_store.snippets()}));
}

void ImportViewModel::cancelImport()
{
    // Records that have gone in stay in: a commit is not cancelled halfway.
    if (!m_isImporting || m_isCommitting)
        return;
    // Also when the preparation has just ended and its end is on its way.
    m_preparationCancelled = true;
    m_preparation.cancel();
}

void ImportViewModel::finishPreparation()
{
    // The watcher may tell of one end twice; the second would find no result
    // and be taken for a failed allocation.
    if (!std::exchange(m_isPreparing, false))
        return;
    const bool cancelled = std::exchange(m_preparationCancelled, false);
    if (cancelled || m_preparation.future().resultCount() == 0) {
        assign(m_isImporting, false);
        // Nothing in the preparation throws but a failed allocation.
        if (!cancelled)
            fail(ImportError::outOfMemory().description());
        return;
    }
    // Taken, not copied: the lists are handed on to the store.
    PreparedImport prepared = m_preparation.future().takeResult();
    m_pendingGroups = std::move(prepared.groups);
    m_pendingSnippets = std::move(prepared.snippets);
    m_pendingGroupsInUse = std::move(prepared.groupsInUse);
    m_materialisedParents = std::move(prepared.materialisedParents);
    m_mergedInto = std::move(prepared.mergedInto);
    emit changed();
    if (prepared.conflicts.isEmpty()) {
        commitImport();
        return;
    }
    m_duplicateConflicts = std::move(prepared.conflicts);
    m_showDuplicateResolution = true;
    m_isImporting = false;
    emit changed();
}

void ImportViewModel::resolveConflict(qsizetype index, DuplicateResolution resolution)
{
    if (index < 0 || index >= m_duplicateConflicts.size())
        return;
    m_duplicateConflicts[index].resolution = resolution;
    emit changed();
    commitIfAllResolved();
}

void ImportViewModel::resolveAll(DuplicateResolution resolution)
{
    for (auto &conflict : m_duplicateConflicts) {
        if (conflict.resolution == DuplicateResolution::Pending)
            conflict.resolution = resolution;
    }
    emit changed();
    commitImport();
}

void ImportViewModel::commitIfAllResolved()
{
    if (pendingConflictCount() == 0)
        commitImport();
}

// The groups in use, each linked to the library group its materialised
// parent merged into, else to its nearest added ancestor, else top level.
QList<SnippetGroup> ImportViewModel::groupsToAdd(const QHash<QUuid, QUuid> &mergedInto) const
{
    QSet<QUuid> inUse = m_pendingGroupsInUse;
    for (const auto &conflict : m_duplicateConflicts) {
        if (conflict.resolution == DuplicateResolution::Replace && conflict.importedSnippet.groupId)
            inUse.insert(*conflict.importedSnippet.groupId);
    }
    // Our own export brings its groups back whole, empty ones included.
    const bool allGroups = m_importResultSource == SnippetImportSource::VerbatixJSON;
    QList<SnippetGroup> groups;
    for (const auto &group : m_pendingGroups) {
        if (allGroups || inUse.contains(group.id))
            groups.append(group);
    }
    QSet<QUuid> addedIds;
    for (const auto &group : groups)
        addedIds.insert(group.id);
    for (auto &group : groups) {
        std::optional<QUuid> parent = group.parentId;
        group.parentId.reset();
        // Materialised parents never loop, so the walk ends.
        while (parent) {
            if (const auto merged = mergedInto.constFind(*parent); merged != mergedInto.constEnd()) {
                group.parentId = *merged;
                break;
            }
            if (addedIds.contains(*parent)) {
                group.parentId = *parent;
                break;
            }
            const auto next = m_materialisedParents.constFind(*parent);
            parent = next == m_materialisedParents.constEnd() ? std::nullopt : std::optional<QUuid>(*next);
        }
        group.parentId = m_store.validatedParentId(group);
    }
    return groups;
}

void ImportViewModel::commitImport()
{
    if (m_isCommitting)
        return;
    m_isCommitting = true;
    m_isImporting = true;
    emit changed();
    SnippetBatch batch {groupsToAdd(m_mergedInto), std::exchange(m_pendingSnippets, {}), {}};
    for (const auto &conflict : std::as_const(m_duplicateConflicts)) {
        if (conflict.resolution != DuplicateResolution::Replace)
            continue;
        Snippet replaced = conflict.existingSnippet;
        const Snippet &imported = conflict.importedSnippet;
        replaced.abbreviation = imported.abbreviation;
        replaced.label = imported.label;
        replaced.content = imported.content;
        replaced.contentType = imported.contentType;
        replaced.richTextData = imported.richTextData;
        replaced.tags = imported.tags;
        replaced.matchType = imported.matchType;
        replaced.caseSensitivity = imported.caseSensitivity;
        replaced.triggerMode = imported.triggerMode;
        replaced.appFilterMode = imported.appFilterMode;
        replaced.filteredApps = imported.filteredApps;
        replaced.hotkey = imported.hotkey;
        replaced.imageData = imported.imageData;
        replaced.imageFileName = imported.imageFileName;
        if (!replaced.groupId)
            replaced.groupId = imported.groupId;
        batch.edits.append(std::move(replaced));
    }
    // A large import goes in a slice at a time, so that the program keeps
    // answering; the dialog shows it under way until the last is in.
    QPointer<ImportViewModel> self(this);
    m_store.applyBatchInSlices(std::move(batch), [self] {
        if (self)
            self->finishCommit();
    });
}

void ImportViewModel::finishCommit()
{
    m_isCommitting = false;
    m_isImporting = false;
    m_showDuplicateResolution = false;
    m_duplicateConflicts.clear();
    m_pendingGroups.clear();
    m_pendingSnippets = {};
    m_pendingGroupsInUse.clear();
    m_mergedInto.clear();
    m_materialisedParents.clear();
    // Freeing a large result would hold the main thread well past a turn.
    if (m_importResult)
        releaseInBackground(std::move(*std::exchange(m_importResult, std::nullopt)));
    m_importResultSource.reset();
    emit changed();
}
