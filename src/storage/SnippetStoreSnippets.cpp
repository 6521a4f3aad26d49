// Operations that change single snippets, each keeping the image file, the
// versions, the lookup index and the change hook in step with the list.

#include "storage/SnippetStore.h"

#include "storage/SnippetStoreIndex.h"
#include "storage/SnippetVersionStore.h"

#include <QTimer>

void SnippetStore::nameImageFile(Snippet &snippet)
{
    if (snippet.contentType == ContentType::Image && !snippet.imageData && !snippet.imageFileName)
        snippet.imageFileName = m_collaborators.files.imageFileName(snippet.id);
}

std::optional<Snippet> SnippetStore::storeSnippet(Snippet snippet)
{
    fillMissingDates(snippet);
    m_collaborators.files.writeImage(snippet); // a failure keeps the bytes in the record
    nameImageFile(snippet);
    // A record whose id is already stored takes that place instead of
    // becoming a second copy.
    const qsizetype existing = indexOf(snippet.id);
    if (existing >= 0) {
        noteChange(m_snippets.at(existing));
        return std::exchange(m_snippets[existing], std::move(snippet));
    }
    noteAdded(snippet.id);
    appendSnippet(std::move(snippet));
    return std::nullopt;
}

void SnippetStore::insertSnippet(Snippet snippet)
{
    const QUuid id = snippet.id;
    const std::optional<Snippet> filed = storeSnippet(std::move(snippet));
    m_collaborators.index.replace(filed ? &*filed : nullptr, &m_snippets.at(indexOf(id)));
}

void SnippetStore::addSnippet(Snippet snippet)
{
    insertSnippet(snippet);
    emit snippetsChanged();
    scheduleSave();
    // A new snippet is written at once as well, not only after the wait.
    m_promptSavePending = true;
    QTimer::singleShot(0, this, [this] {
        if (std::exchange(m_promptSavePending, false))
            saveNow();
    });
    notifyChanged(snippet.id, OutboxAction::Change);
}

void SnippetStore::keepVersion(const Snippet &state, const QString &description)
{
    if (indexOf(state.id) >= 0)
        m_collaborators.versions.saveVersion(state, description);
}

std::optional<Snippet> SnippetStore::reviseSnippet(Snippet &snippet, bool saveVersion, bool preserveModifiedAt)
{
    const qsizetype index = indexOf(snippet.id);
    if (index < 0)
        return std::nullopt;
    Snippet previous = m_snippets.at(index);
    if (saveVersion)
        m_collaborators.versions.saveVersion(previous, std::nullopt);
    if (!preserveModifiedAt)
        snippet.modifiedAt = now();
    fillMissingDates(snippet);
    const bool broughtImage = snippet.imageData.has_value();
    m_collaborators.files.writeImage(snippet);
    // Only an image snippet keeps a file. An image snippet loses it only when
    // its image was taken away, which clears the name a stored image always
    // has; a record that never named its file keeps it and gets its name.
    const bool imageRemoved = !broughtImage && !snippet.imageFileName && previous.imageFileName;
    if (snippet.contentType != ContentType::Image || imageRemoved)
        m_collaborators.files.deleteImage(snippet.id);
    else
        nameImageFile(snippet);
    noteChange(previous);
    m_snippets[index] = snippet;
    return previous;
}

void SnippetStore::updateSnippet(Snippet snippet, bool saveVersion, bool preserveModifiedAt)
{
    const std::optional<Snippet> previous = reviseSnippet(snippet, saveVersion, preserveModifiedAt);
    if (!previous)
        return;
    m_collaborators.index.replace(&*previous, &snippet);
    emit snippetsChanged();
    scheduleSave();
    notifyChanged(snippet.id, OutboxAction::Change);
}

void SnippetStore::recordUsage(const Snippet &used)
{
    const qsizetype index = indexOf(used.id);
    if (index < 0)
        return;
    noteChange(m_snippets.at(index));
    Snippet &snippet = m_snippets[index];
    ++snippet.useCount;
    snippet.lastUsedAt = now();
    emit snippetsChanged();
    scheduleUsageSave();
    notifyChanged(used.id, OutboxAction::Change);
}

void SnippetStore::moveToRecentlyDeleted(const QUuid &id)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    const Snippet previous = m_snippets.at(index);
    noteChange(previous);
    const QDateTime deletedAt = now();
    m_snippets[index].deletedAt = deletedAt;
    m_snippets[index].modifiedAt = deletedAt;
    m_collaborators.index.replace(&previous, nullptr);
    emit snippetsChanged();
    notifyChanged(id, OutboxAction::Change);
    scheduleSave();
}

void SnippetStore::restoreFromRecentlyDeleted(const QUuid &id)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    noteChange(m_snippets.at(index));
    Snippet &snippet = m_snippets[index];
    snippet.deletedAt.reset();
    snippet.modifiedAt = now();
    m_collaborators.index.replace(nullptr, &snippet);
    emit snippetsChanged();
    notifyChanged(id, OutboxAction::Change);
    scheduleSave();
}

void SnippetStore::deleteSnippetPermanently(const QUuid &id)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    const Snippet removed = m_snippets.at(index);
    m_snippets.removeIf([&](const Snippet &s) { return s.id == id; });
    m_positions.remove(id);
    forgetPersistable(id);
    renumberPositions(index);
    m_collaborators.index.replace(&removed, nullptr);
    m_collaborators.versions.deleteAllVersions(id);
    m_collaborators.files.deleteImage(id);
    emit snippetsChanged();
    scheduleSave();
    notifyChanged(id, OutboxAction::Deletion);
}

void SnippetStore::deleteSnippetsPermanently(const QList<Snippet> &snippets)
{
    if (snippets.isEmpty())
        return;
    QList<QUuid> ids;
    for (const Snippet &snippet : snippets)
        ids.append(snippet.id);
    const QSet<QUuid> idSet(ids.cbegin(), ids.cend());
    m_snippets.removeIf([&](const Snippet &s) { return idSet.contains(s.id); });
    renumberPositions(0);
    for (const Snippet &snippet : snippets) {
        forgetPersistable(snippet.id);
        m_collaborators.index.replace(&snippet, nullptr);
        m_collaborators.versions.deleteAllVersions(snippet.id);
    }
    emit snippetsChanged();
    scheduleSave();
    for (const QUuid &id : std::as_const(ids))
        notifyChanged(id, OutboxAction::Deletion);
    // On the store's own pool, which its destructor waits for: the files
    // object may go right after the store.
    SnippetStoreFiles *files = &m_collaborators.files;
    m_fileWork.start([files, ids] {
        for (const QUuid &id : ids)
            files->deleteImage(id);
    });
}

std::optional<Snippet> SnippetStore::duplicateSnippet(const Snippet &source)
{
    std::optional<QByteArray> imageBytes = source.imageData;
    if (!imageBytes)
        imageBytes = m_collaborators.files.readImage(source.id);
    if (source.contentType == ContentType::Image && !imageBytes) {
        setLastError(SnippetStoreError::duplicateImageMissing(source.label));
        return std::nullopt;
    }

    Snippet copy = source;
    copy.id = QUuid::createUuid();
    copy.label = source.label + QStringLiteral(" Copy");
    copy.hotkey.reset(); // a shortcut belongs to one snippet only
    copy.createdAt = copy.modifiedAt = now();
    copy.useCount = 0;
    copy.lastUsedAt.reset();
    copy.imageData = imageBytes;
    copy.deletedAt.reset();
    addSnippet(copy);
    return copy;
}

void SnippetStore::restoreVersion(const QUuid &snippetId, const SnippetVersion &version)
{
    const qsizetype index = indexOf(snippetId);
    // A version of another snippet would overwrite this one with foreign content.
    if (index < 0 || version.snippetId != snippetId)
        return;
    m_collaborators.versions.saveVersion(m_snippets.at(index), QStringLiteral("Before restore"));
    const Snippet previous = m_snippets.at(index);
    noteChange(previous);
    Snippet &restored = m_snippets[index];
    version.apply(restored, now());
    // Versions from schema 3 on carry the image bytes, so they decide the file.
    if (version.schemaVersion.value_or(0) >= 3) {
        if (restored.contentType == ContentType::Image && restored.imageData) {
            if (std::optional<SnippetStoreError> error = m_collaborators.files.writeImage(restored))
                setLastError(std::move(error));
        } else {
            m_collaborators.files.deleteImage(snippetId);
            restored.imageData.reset();
        }
    }
    m_collaborators.index.replace(&previous, &restored);
    emit snippetsChanged();
    scheduleSave();
    notifyChanged(snippetId, OutboxAction::Change);
}
