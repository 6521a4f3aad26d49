#pragma once

#include "sync/SyncError.h"

#include "model/Snippet.h"
#include "platform/CloudRecord.h"

#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// Image bytes on their way to and from the cloud database, always as files
// and never read or written on the main thread. Uploads are staged in a
// folder only the user can read (0700), removed with this object.
class SyncImageStaging final
{
public:
    // The bytes of a snippet's image file, or none; called off the main
    // thread and must hold the image files' lock itself.
    using ImageReader = std::function<std::optional<QByteArray>(const QUuid &snippetId)>;

    explicit SyncImageStaging(ImageReader readImage);

    // A new name for a staged file: "<ID>-<random UUID>.png"; creates nothing.
    QString temporaryImagePath(const QUuid &snippetId) const;
    // The staged file of an image snippet's bytes (its own or its image
    // file's); none for any other snippet and for an image snippet that
    // names no image file and has no bytes.
    QCoro::Task<SyncResult<std::optional<QString>>> stage(const Snippet &snippet);
    // Removes a staged file off the main thread; errors are ignored.
    static QCoro::Task<> discard(std::optional<QString> path);
    // The bytes of a fetched record's image asset; none without a usable one.
    static QCoro::Task<SyncResult<std::optional<QByteArray>>> download(const CloudRecord &record);

private:
    ImageReader m_readImage;
    QTemporaryDir m_folder;
};
