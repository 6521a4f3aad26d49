#include "FileJournal.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>

#include <unistd.h>

JournalingFileOperations::JournalingFileOperations(QString dataFolder, int descriptor)
    : m_dataFolder(std::move(dataFolder))
    , m_descriptor(descriptor)
{ }

std::optional<FileError> JournalingFileOperations::writeAtomically(const QString &path, const QByteArray &bytes)
{
    report("write", path, digest(bytes));
    auto error = FileOperations::writeAtomically(path, bytes);
    if (!error)
        report("written", path);
    return error;
}

std::optional<FileError> JournalingFileOperations::writeContentsAtomically(
    const QString &path, const AtomicFile::Contents &contents)
{
    QBuffer rendered;
    rendered.open(QIODevice::WriteOnly);
    if (!contents(rendered))
        return FileError {path, QStringLiteral("the contents could not be rendered")};
    return writeAtomically(path, rendered.data());
}

std::optional<FileError> JournalingFileOperations::remove(const QString &path)
{
    report("remove", path);
    auto error = FileOperations::remove(path);
    if (!error)
        report("removed", path);
    return error;
}

QByteArray JournalingFileOperations::digest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

void JournalingFileOperations::report(const char *event, const QString &path, const QByteArray &detail)
{
    QByteArray line = QByteArray(event) + ' ' + QDir(m_dataFolder).relativeFilePath(path).toUtf8();
    if (!detail.isEmpty())
        line += ' ' + detail;
    line += '\n';
    // One write(2) of less than PIPE_BUF bytes: lines from the save threads
    // never interleave, and a line is either in the pipe whole or not at all.
    [[maybe_unused]] const auto written = ::write(m_descriptor, line.constData(), size_t(line.size()));
}
