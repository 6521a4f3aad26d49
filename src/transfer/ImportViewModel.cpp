#include "transfer/ImportViewModel.h"

#include "base/UnicodeText.h"
#include "storage/SnippetStore.h"

#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

// Abbreviations clash when they agree after trimming, full lower-casing and
// canonical normalisation.
QString clashKey(const QString &abbreviation)
{
    return UnicodeText::canonicalKey(UnicodeText::toLower(UnicodeText::trimmedWhitespace(abbreviation)));
}

} // namespace

ImportViewModel::ImportViewModel(SnippetStore &store, Importers importers, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_importers(std::move(importers))
{ }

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

void ImportViewModel::performImport()
{
    if (!m_importResult)
        return;
    assign(m_isImporting, true);
    if (!m_importResultSource) {
        assign(m_isImporting, false);
        return;
    }
    auto [groups, snippets] = ImportMaterialization::materialize(
        *m_importResult, SnippetImportSources::triggerModeRule(*m_importResultSource), QDateTime::currentDateTimeUtc());

    // Groups merge into library groups of the same (canonical) name.
    QHash<QString, QUuid> libraryGroupByName;
    for (const auto &group : m_store.groups()) {
        const QString key = UnicodeText::canonicalKey(group.name);
        if (!libraryGroupByName.contains(key))
            libraryGroupByName.insert(key, group.id);
    }
    m_mergedInto.clear();
    m_materialisedParents.clear();
    QList<SnippetGroup> added;
    for (const auto &group : groups) {
        if (group.parentId)
            m_materialisedParents.insert(group.id, *group.parentId);
        const auto library = libraryGroupByName.constFind(UnicodeText::canonicalKey(group.name));
        if (library != libraryGroupByName.constEnd())
            m_mergedInto.insert(group.id, *library);
        else
            added.append(group);
    }
    for (auto &snippet : snippets) {
        if (snippet.groupId && m_mergedInto.contains(*snippet.groupId))
            snippet.groupId = m_mergedInto.value(*snippet.groupId);
    }

    QHash<QString, Snippet> byKey;
    for (const auto &existing : m_store.activeSnippets()) {
        const QString key = clashKey(existing.abbreviation);
        if (!byKey.contains(key))
            byKey.insert(key, existing);
    }
    QList<Snippet> toAdd;
    QList<DuplicateConflict> conflicts;
    for (auto &snippet : snippets) {
        if (UnicodeText::trimmedWhitespace(snippet.abbreviation).isEmpty()
            || UnicodeText::containsControl(snippet.abbreviation))
            continue;
        const QString key = clashKey(snippet.abbreviation);
        if (const auto existing = byKey.constFind(key); existing != byKey.constEnd()) {
            conflicts.append(DuplicateConflict {QUuid::createUuid(), snippet, *existing, DuplicateResolution::Pending});
        } else {
            byKey.insert(key, snippet);
            toAdd.append(std::move(snippet));
        }
    }
    m_pendingGroups = std::move(added);
    m_pendingSnippets = std::move(toAdd);
    emit changed();
    if (conflicts.isEmpty()) {
        commitImport();
        return;
    }
    m_duplicateConflicts = std::move(conflicts);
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
    QSet<QUuid> inUse;
    for (const auto &snippet : m_pendingSnippets) {
        if (snippet.groupId)
            inUse.insert(*snippet.groupId);
    }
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
    assign(m_isImporting, true);
    m_store.addGroupsAndSnippets(groupsToAdd(m_mergedInto), m_pendingSnippets);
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
        m_store.updateSnippet(replaced, true, false);
    }
    m_isImporting = false;
    m_showDuplicateResolution = false;
    m_duplicateConflicts.clear();
    m_pendingGroups.clear();
    m_pendingSnippets.clear();
    m_mergedInto.clear();
    m_materialisedParents.clear();
    m_importResult.reset();
    m_importResultSource.reset();
    emit changed();
}
