#pragma once

#include <QByteArray>
#include <QString>

// Reading the file the user picked. Throws ImportError: fileNotFound when
// nothing is there, fileUnreadable with the system's text, or a parse error
// naming the file when it is larger than the limit (checked before reading,
// and never more than limit + 1 bytes are read).
namespace ImportFile {

QByteArray read(const QString &path, qint64 limit);
QByteArray read(const QString &path);

} // namespace ImportFile
