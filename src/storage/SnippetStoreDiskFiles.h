#pragma once

#include "storage/SnippetStoreFiles.h"

#include <QHash>

#include <mutex>

class PersistenceService;
class SnippetImageStore;

// The snippet and version stores' files on disk, through the file layer:
// atomic, stale-checked saves, and loads that set an unreadable file aside
// instead of losing it. The snippet and version records that cannot be read
// go to the file layer, which keeps them in their file.
class SnippetStoreDiskFiles final : public SnippetStoreFiles
{
public:
    explicit SnippetStoreDiskFiles(PersistenceService &persistence, SnippetImageStore &images);

    LoadedLibrary loadLibrary() override;
    std::optional<SnippetStoreError> saveLibrary(
        const QList<Snippet> &snippets, const QList<SnippetGroup> &groups) override;
    LoadedVersions loadVersions() override;
    std::optional<SnippetStoreError> saveVersions(const QList<SnippetVersion> &versions) override;
    std::optional<SnippetStoreError> writeImage(Snippet &snippet) override;
    std::optional<QByteArray> readImage(const QUuid &snippetId) override;
    void deleteImage(const QUuid &snippetId) override;
    std::optional<QString> imageFileName(const QUuid &snippetId) override;
    QStringList unreadEntries(LibraryFile file) override;

private:

    PersistenceService &m_persistence;
    SnippetImageStore &m_images;
    // The text of each version written last time, by id: a version never
    // changes once made, so a save encodes only the versions new since, and
    // a keystroke's version costs its own size, not the whole history's.
    std::mutex m_encodedVersionsLock;
    QHash<QUuid, QByteArray> m_encodedVersions;
};
