#pragma once

#include "model/Snippet.h"
#include "model/SnippetGroup.h"
#include "model/SnippetVersion.h"
#include "storage/LibraryFile.h"
#include "storage/SnippetStoreError.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUuid>

#include <optional>

// What a load of "snippets.json" and "groups.json" hands back.
struct LoadedLibrary
{
    QList<Snippet> snippets; // file order
    // Absent when "groups.json" exists but could not be read or decoded;
    // when it could be read only in part, what was read (see groupsSalvaged).
    std::optional<QList<SnippetGroup>> groups;
    std::optional<QString> groupsReadError;
    // Embedded image bytes were moved to their sidecar files during the load.
    bool movedImagesToFiles = false;
    // "snippets.json" exists but could not be read whole; the snippet list
    // then holds what could be read (the error's `salvaged`), else nothing.
    std::optional<SnippetStoreError> snippetsReadError = std::nullopt;
    // Where an unreadable "groups.json" was set aside.
    std::optional<QString> groupsSetAsidePath = std::nullopt;
    // What was kept of a "groups.json" read only in part.
    std::optional<SalvagedRecords> groupsSalvaged = std::nullopt;
};

// What a load of "versions.json" hands back: the versions read, and the
// error when the file could not be read whole (its `salvaged` then counts
// what `versions` holds of it).
struct LoadedVersions
{
    QList<SnippetVersion> versions; // file order
    std::optional<SnippetStoreError> readError = std::nullopt;
};

// The file steps of the snippet and version stores: the library files, the
// versions file and the image sidecar files. The loads and saves run off
// the main thread and must be safe to call from any thread; the image steps
// each hold the image files' lock for their one step.
class SnippetStoreFiles
{
public:
    virtual ~SnippetStoreFiles() = default;

    // Reads both library files (a missing file is an empty list) and moves
    // embedded image bytes to sidecar files. Each file is read even when the
    // other cannot be, so that a damaged one costs nothing of the other.
    virtual LoadedLibrary loadLibrary() = 0;
    // Writes "snippets.json" and, if that worked, "groups.json".
    virtual std::optional<SnippetStoreError> saveLibrary(
        const QList<Snippet> &snippets, const QList<SnippetGroup> &groups)
        = 0;

    // A missing "versions.json" is an empty history.
    virtual LoadedVersions loadVersions() = 0;
    virtual std::optional<SnippetStoreError> saveVersions(const QList<SnippetVersion> &versions) = 0;

    // On success the bytes leave the record; on failure they stay.
    virtual std::optional<SnippetStoreError> writeImage(Snippet &snippet) = 0;
    // The sidecar file's bytes; none when it is missing or unreadable.
    virtual std::optional<QByteArray> readImage(const QUuid &snippetId) = 0;
    // Removes the sidecar file if there is one; failures are ignored.
    virtual void deleteImage(const QUuid &snippetId) = 0;
    // The sidecar file's name; none when the snippet has no such file.
    virtual std::optional<QString> imageFileName(const QUuid &snippetId) = 0;

    // The records of "snippets.json", "groups.json" or "versions.json" that the last load
    // could not read, by the names the user knows them by; they stay in the
    // file as written. Ask once that load has ended.
    virtual QStringList unreadEntries(LibraryFile) { return {}; }
};
