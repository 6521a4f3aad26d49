#pragma once

#include "base/AtomicFile.h"
#include "storage/SalvagedRecords.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// A failure of the library's file layer or one of its stores: what kind of
// step failed, the underlying cause (the system's or the decoder's text) and
// the sentence a view shows.
struct StorageError
{
    enum class Kind {
        Encoding,
        Reading,
        Decoding,
        Writing,
        // A save refused because the file on disk could not be read and
        // could not be set aside either.
        KeptUnreadableFile,
        MissingImageData,
        Restore,
        RollbackIncomplete,
    };

    Kind kind;
    QString detail;
    QString description;
    // A file that could not be read and was renamed so that nothing writes
    // over it: where it is now.
    std::optional<QString> setAsidePath = std::nullopt;
    // For such a file read in part: what the load kept of it.
    std::optional<SalvagedRecords> salvaged = std::nullopt;

    static StorageError encoding(const QString &path, const QString &detail);
    static StorageError reading(const FileError &error);
    static StorageError decoding(const QString &path, const QString &detail);
    static StorageError writing(const FileError &error);
    static StorageError keptUnreadableFile(const QString &path);
    static StorageError missingImageData(const QUuid &snippetId);
    static StorageError restore(const FileError &error);
    // The restore's own failure and the rollback steps that failed too; the
    // staging folder that still holds the previous files is named.
    static StorageError rollbackIncomplete(const QStringList &failedSteps, const QString &stagingFolder);

    // The same error with one more sentence (where a file was kept).
    StorageError withNote(const QString &sentence) const;
};
