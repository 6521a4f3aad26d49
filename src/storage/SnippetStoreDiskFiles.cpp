#include "storage/SnippetStoreDiskFiles.h"

#include "storage/PersistenceService.h"
#include "storage/SnippetImageStore.h"
#include "storage/SnippetStoreLogging.h"
#include "storage/StorageLogging.h"

#include <QFileInfo>

namespace {

std::optional<SnippetStoreError> filesError(const std::optional<StorageError> &error)
{
    if (!error)
        return std::nullopt;
    return SnippetStoreError::files(error->description);
}

// An image snippet whose record does not name its file (the format allows
// it) gets the name of the file found by its id, so that no later step takes
// it for a snippet without an image. One whose file is gone (a crash between
// the image's removal and the list's save, a file removed by hand) keeps its
// other data; the loss is only logged, as nothing can bring the bytes back.
void settleImageFile(Snippet &snippet)
{
    if (snippet.contentType != ContentType::Image || snippet.imageData)
        return;
    const QString path = SnippetImageStore::filePath(snippet.id);
    if (!FileOperations::real().exists(path)) {
        qCWarning(lcPersistenceLoad, "The image file of snippet %s is missing; its other data is kept",
            qPrintable(JsonText::uuidText(snippet.id)));
    } else if (!snippet.imageFileName) {
        snippet.imageFileName = QFileInfo(path).fileName();
    }
}

} // namespace

SnippetStoreDiskFiles::SnippetStoreDiskFiles(PersistenceService &persistence, SnippetImageStore &images)
    : m_persistence(persistence)
    , m_images(images)
{ }

LoadedLibrary SnippetStoreDiskFiles::loadLibrary()
{
    LoadedLibrary library;
    auto snippets = m_persistence.load(LibraryFile::Snippets, PersistenceService::readSnippets);
    if (snippets.error) {
        library.snippetsReadError
            = SnippetStoreError::libraryUnreadable(snippets.error->description, snippets.error->setAsidePath);
        library.snippetsReadError->salvaged = snippets.error->salvaged;
    }
    if (snippets.value)
        library.snippets = std::move(snippets.value->records);
    m_persistence.keepUnreadRecords(
        LibraryFile::Snippets, snippets.value ? std::move(snippets.value->unread) : QList<UnreadRecord>());
    auto groups = m_persistence.load(LibraryFile::Groups, PersistenceService::readGroups);
    if (groups.error) {
        library.groupsReadError = groups.error->description;
        library.groupsSetAsidePath = groups.error->setAsidePath;
        library.groupsSalvaged = groups.error->salvaged;
    }
    if (groups.value)
        library.groups = std::move(groups.value->records);
    else if (!groups.error)
        library.groups = QList<SnippetGroup>();
    m_persistence.keepUnreadRecords(
        LibraryFile::Groups, groups.value ? std::move(groups.value->unread) : QList<UnreadRecord>());

    for (Snippet &snippet : library.snippets) {
        if (snippet.imageData) {
            // A failed write keeps the bytes in the record; the next load tries again.
            const auto written = m_images.writeImage(snippet);
            if (const bool *moved = std::get_if<bool>(&written); moved && *moved)
                library.movedImagesToFiles = true;
        }
        settleImageFile(snippet);
    }
    return library;
}

std::optional<SnippetStoreError> SnippetStoreDiskFiles::saveLibrary(
    const QList<Snippet> &snippets, const QList<SnippetGroup> &groups)
{
    if (std::optional<StorageError> error = m_persistence.saveSnippets(snippets))
        return filesError(error);
    return filesError(m_persistence.saveGroups(groups));
}

LoadedVersions SnippetStoreDiskFiles::loadVersions()
{
    auto versions = m_persistence.load(LibraryFile::Versions, PersistenceService::readVersions);
    m_persistence.keepUnreadRecords(
        LibraryFile::Versions, versions.value ? std::move(versions.value->unread) : QList<UnreadRecord>());
    LoadedVersions loaded;
    if (versions.value)
        loaded.versions = std::move(versions.value->records);
    if (versions.error) {
        loaded.readError = SnippetStoreError::files(versions.error->description, versions.error->setAsidePath);
        loaded.readError->salvaged = versions.error->salvaged;
    }
    return loaded;
}

std::optional<SnippetStoreError> SnippetStoreDiskFiles::saveVersions(const QList<SnippetVersion> &versions)
{
    return filesError(m_persistence.saveEncoded(LibraryFile::Versions, [&] {
        const std::lock_guard guard(m_encodedVersionsLock);
        QHash<QUuid, QByteArray> kept;
        kept.reserve(versions.size());
        QList<QByteArray> records;
        records.reserve(versions.size());
        for (const SnippetVersion &version : versions) {
            QByteArray record = m_encodedVersions.value(version.id);
            if (record.isNull())
                record = PersistenceService::encodeRecord(version);
            kept.insert(version.id, record);
            records.append(std::move(record));
        }
        m_encodedVersions = std::move(kept);
        for (const QByteArray &unread : m_persistence.unreadRecordTexts(LibraryFile::Versions))
            records.append(PersistenceService::recordAsWritten(unread));
        return PersistenceService::joinRecords(records);
    }));
}

QStringList SnippetStoreDiskFiles::unreadEntries(LibraryFile file)
{
    return m_persistence.unreadEntries(file);
}

std::optional<SnippetStoreError> SnippetStoreDiskFiles::writeImage(Snippet &snippet)
{
    const auto written = m_images.writeImage(snippet);
    if (const auto *error = std::get_if<StorageError>(&written))
        return SnippetStoreError::files(error->description);
    return std::nullopt;
}

std::optional<QByteArray> SnippetStoreDiskFiles::readImage(const QUuid &snippetId)
{
    const std::lock_guard guard(m_images.accessLock());
    const QString path = SnippetImageStore::filePath(snippetId);
    FileOperations &files = FileOperations::real();
    if (!files.exists(path))
        return std::nullopt;
    auto read = files.read(path);
    if (auto *bytes = std::get_if<QByteArray>(&read))
        return std::move(*bytes);
    return std::nullopt;
}

void SnippetStoreDiskFiles::deleteImage(const QUuid &snippetId)
{
    m_images.deleteImage(snippetId);
}

std::optional<QString> SnippetStoreDiskFiles::imageFileName(const QUuid &snippetId)
{
    const std::lock_guard guard(m_images.accessLock());
    const QString path = SnippetImageStore::filePath(snippetId);
    if (!FileOperations::real().exists(path))
        return std::nullopt;
    return QFileInfo(path).fileName();
}
