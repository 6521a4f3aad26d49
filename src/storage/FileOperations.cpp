#include "storage/FileOperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

FileOperations &FileOperations::real()
{
    static FileOperations operations;
    return operations;
}

bool FileOperations::exists(const QString &path)
{
    return QFileInfo::exists(path);
}

bool FileOperations::makePath(const QString &path)
{
    return QDir().mkpath(path);
}

std::optional<FileError> FileOperations::makeFolder(const QString &path)
{
    if (!QDir().mkdir(path))
        return FileError{path, QStringLiteral("The folder could not be created.")};
    return std::nullopt;
}

std::variant<QByteArray, FileError> FileOperations::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileError{path, file.errorString()};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return FileError{path, file.errorString()};
    return bytes;
}

std::variant<std::unique_ptr<QFile>, FileError> FileOperations::openForReading(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return FileError{path, file->errorString()};
    return file;
}

std::optional<FileError> FileOperations::writeAtomically(const QString &path, const QByteArray &bytes)
{
    return AtomicFile::write(path, bytes);
}

std::optional<FileError> FileOperations::writeContentsAtomically(
    const QString &path, const AtomicFile::Contents &contents)
{
    return AtomicFile::write(path, contents);
}

std::optional<FileError> FileOperations::move(const QString &from, const QString &to)
{
    QFile file(from);
    if (!file.rename(to))
        return FileError{from, file.errorString()};
    return std::nullopt;
}

std::optional<FileError> FileOperations::remove(const QString &path)
{
    const QFileInfo info(path);
    const bool removed = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!removed)
        return FileError{path, QStringLiteral("The item could not be removed.")};
    return std::nullopt;
}
