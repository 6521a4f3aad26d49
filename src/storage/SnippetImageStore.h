#pragma once

#include "model/Snippet.h"
#include "storage/FileOperations.h"
#include "storage/StorageError.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <mutex>
#include <variant>

// The image bytes of image snippets, one file per snippet in the data
// folder's "snippet-images": the id in upper-case canonical text plus ".bin",
// holding the bytes exactly, without a header.
//
// accessLock() is held around every read, write, listing and removal of an
// image file, by this class and by every caller that reads or writes an image
// file itself, so that a backup, a restore and the snippet operations never
// see a half-replaced set of images. It is recursive so that a holder may call
// the operations below. In the file layer's lock order it comes after the
// restore lock and before the write lock.
class SnippetImageStore final
{
public:
    static SnippetImageStore &shared();

    explicit SnippetImageStore(FileOperations &files = FileOperations::real());

    // The folder; creates nothing.
    static QString imagesDirectoryPath();
    // The image file of a snippet. The first call of a run for a data folder
    // creates the image folder when it is missing and never checks again, so
    // a folder removed later in the run makes writes fail rather than quietly
    // reappear. Needs no lock.
    static QString filePath(const QUuid &snippetId);

    // The ids that have an image file. Hidden files, names that are not a
    // UUID and other extensions do not count; an unreadable folder lists as
    // empty.
    QSet<QUuid> storedImageIds();
    // Moves the snippet's imageData into its image file and clears it from
    // the record. Gives false when there were no bytes (nothing is written);
    // on a failed write the record keeps its bytes.
    std::variant<bool, StorageError> writeImage(Snippet &snippet);
    // Best effort: a file that cannot be removed stays silently.
    void deleteImage(const QUuid &snippetId);

    std::recursive_mutex &accessLock() { return m_accessLock; }

private:
    FileOperations &m_files;
    std::recursive_mutex m_accessLock;
};
