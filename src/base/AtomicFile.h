#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct FileError
{
    QString path;
    QString detail;
};

namespace AtomicFile {

// Writes bytes to a temporary file beside `path` and renames it over `path`,
// so readers see either the old or the new contents, never a part. On failure
// the old file is left byte-identical and the error says why.
[[nodiscard]] std::optional<FileError> write(const QString &path, const QByteArray &bytes);

} // namespace AtomicFile
