#pragma once

#include "base/AtomicFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

// The file-system steps of the library's file layer. The real steps live
// here; tests derive from it to make one chosen step fail, the only way to
// reach some failure paths (a move failing halfway through a restore) on
// demand. Callable from any thread; paths are absolute.
class FileOperations
{
public:
    virtual ~FileOperations() = default;

    // The process's real file system.
    static FileOperations &real();

    virtual bool exists(const QString &path);
    // Creates the folder and any missing parents; true when it exists afterwards.
    virtual bool makePath(const QString &path);
    // Creates one folder whose parent exists; fails when it exists already.
    virtual std::optional<FileError> makeFolder(const QString &path);
    virtual std::variant<QByteArray, FileError> read(const QString &path);
    // The file opened for reading piece by piece.
    virtual std::variant<std::unique_ptr<QFile>, FileError> openForReading(const QString &path);
    virtual std::optional<FileError> writeAtomically(const QString &path, const QByteArray &bytes);
    // The same for contents written into the file piece by piece.
    virtual std::optional<FileError> writeContentsAtomically(const QString &path, const AtomicFile::Contents &contents);
    // Renames a file; fails when something exists at `to`.
    virtual std::optional<FileError> move(const QString &from, const QString &to);
    // Removes a file, or a folder with everything in it.
    virtual std::optional<FileError> remove(const QString &path);
};
