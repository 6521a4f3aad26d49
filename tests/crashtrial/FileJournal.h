#pragma once

#include "storage/FileOperations.h"

#include <QByteArray>
#include <QString>

// The real file steps, each announced on a file descriptor before it starts
// and confirmed after it succeeded, one line per event:
//   write <path> <sha1 of the bytes>   written <path>
//   remove <path>                      removed <path>
// with paths relative to the data folder. A process killed at any moment has
// thus told which contents each file may hold: the last confirmed ones or
// those announced after them.
class JournalingFileOperations final : public FileOperations
{
public:
    JournalingFileOperations(QString dataFolder, int descriptor);

    std::optional<FileError> writeAtomically(const QString &path, const QByteArray &bytes) override;
    // Rendered whole first, so that the announcement can name the bytes.
    std::optional<FileError> writeContentsAtomically(
        const QString &path, const AtomicFile::Contents &contents) override;
    std::optional<FileError> remove(const QString &path) override;

    // The state a journal names for a file's bytes.
    static QByteArray digest(const QByteArray &bytes);

private:
    void report(const char *event, const QString &path, const QByteArray &detail = {});

    QString m_dataFolder;
    int m_descriptor;
};
