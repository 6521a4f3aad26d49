#include "storage/SnippetImageStore.h"

#include "base/DataFolder.h"
#include "base/Json.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The image folders already ensured in this run, per data folder (tests give
// each case its own).
std::mutex ensuredFoldersLock;
QSet<QString> ensuredFolders;

} // namespace

SnippetImageStore &SnippetImageStore::shared()
{
    static SnippetImageStore store;
    return store;
}

SnippetImageStore::SnippetImageStore(FileOperations &files)
    : m_files(files)
{ }

QString SnippetImageStore::imagesDirectoryPath()
{
    return DataFolder::path() + QStringLiteral("/snippet-images");
}

QString SnippetImageStore::filePath(const QUuid &snippetId)
{
    const QString folder = imagesDirectoryPath();
    bool ensured = false;
    {
        const std::lock_guard guard(ensuredFoldersLock);
        ensured = ensuredFolders.contains(folder);
    }
    if (!ensured) {
        // A failure shows up at the first write into the folder.
        QDir().mkpath(folder);
        const std::lock_guard guard(ensuredFoldersLock);
        ensuredFolders.insert(folder);
    }
    return folder + u'/' + JsonText::uuidText(snippetId) + QStringLiteral(".bin");
}

QSet<QUuid> SnippetImageStore::storedImageIds()
{
    const std::lock_guard guard(m_accessLock);
    QSet<QUuid> ids;
    const QFileInfoList entries = QDir(imagesDirectoryPath()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.suffix() != QLatin1String("bin"))
            continue;
        if (const std::optional<QUuid> id = JsonText::parseUuid(entry.completeBaseName()))
            ids.insert(*id);
    }
    return ids;
}

std::variant<bool, StorageError> SnippetImageStore::writeImage(Snippet &snippet)
{
    if (!snippet.imageData)
        return false;
    const std::lock_guard guard(m_accessLock);
    if (const std::optional<FileError> error = m_files.writeAtomically(filePath(snippet.id), *snippet.imageData))
        return StorageError::writing(*error);
    snippet.imageData.reset();
    return true;
}

void SnippetImageStore::deleteImage(const QUuid &snippetId)
{
    const std::lock_guard guard(m_accessLock);
    const QString path = filePath(snippetId);
    if (m_files.exists(path))
        (void)m_files.remove(path);
}
