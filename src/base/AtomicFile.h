#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

struct FileError
{
    QString path;
    QString detail;
};

namespace AtomicFile {

// Puts a file's contents into the device a piece at a time; false when a
// write into it failed.
using Contents = std::function<bool(QIODevice &)>;

// Writes bytes to a temporary file beside `path` and renames it over `path`,
// so readers see either the old or the new contents, never a part. On failure
// the old file is left byte-identical and the error says why.
[[nodiscard]] std::optional<FileError> write(const QString &path, const QByteArray &bytes);

// The same for contents written straight into the temporary file, so that a
// large file is never held in memory whole. Contents that fail or throw part
// of the way leave the old file as it was (an exception passes on).
[[nodiscard]] std::optional<FileError> write(const QString &path, const Contents &contents);

} // namespace AtomicFile
